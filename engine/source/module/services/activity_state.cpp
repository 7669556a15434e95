#include "engine/source/module/services/activity_state.h"

#include "base/singleton.h"

#include <algorithm>

namespace Tollerwyn::Video {

ActivityState* ActivityState::instance(bool create)
{
    return Singleton::instance<ActivityState>(create);
}

void ActivityState::activate()
{
    std::unique_lock guard(mutex_);
    setActive(true, guard);
}

void ActivityState::deactivate()
{
    std::unique_lock guard(mutex_);
    setActive(false, guard);
}

void ActivityState::beginShowing(IActivityListener& listener)
{
    std::unique_lock guard(mutex_);
    if (std::ranges::find(showing_, &listener) == showing_.end())
        showing_.push_back(&listener);
    if (active_)
        tell(&listener, true, guard);
    else
        setActive(true, guard);
}

void ActivityState::endShowing(IActivityListener& listener)
{
    std::unique_lock guard(mutex_);
    const bool wasShowing = std::erase(showing_, &listener) != 0;
    if (wasShowing && !showing_.empty())
        tell(&listener, false, guard);
    else
        setActive(false, guard);
}

void ActivityState::setActive(bool active, std::unique_lock<std::mutex>& guard)
{
    if (active_.exchange(active) == active)
        return;
    for (IActivityListener* listener : listeners_)
        queued_.push_back({listener, active});
    tellQueued(guard);
}

void ActivityState::tell(IActivityListener* listener, bool active, std::unique_lock<std::mutex>& guard)
{
    queued_.push_back({listener, active});
    tellQueued(guard);
}

void ActivityState::tellQueued(std::unique_lock<std::mutex>& guard)
{
    if (teller_)
        return;
    teller_ = std::this_thread::get_id();
    const auto endCall = [&] {
        guard.lock();
        calling_ = nullptr;
        callEnded_.notify_all();
    };
    while (!queued_.empty()) {
        const Telling next = queued_.front();
        queued_.pop_front();
        // One that was removed meanwhile may be gone.
        if (std::ranges::find(listeners_, next.listener) == listeners_.end())
            continue;
        calling_ = next.listener;
        guard.unlock();
        try {
            next.active ? next.listener->activated() : next.listener->deactivated();
        } catch (...) {
            endCall();
            teller_.reset();
            throw;
        }
        endCall();
    }
    teller_.reset();
}

void ActivityState::addListener(IActivityListener* listener)
{
    const std::lock_guard guard(mutex_);
    listeners_.push_back(listener);
}

void ActivityState::removeListener(IActivityListener* listener)
{
    std::unique_lock guard(mutex_);
    std::erase(showing_, listener);
    removeValue(listeners_, listener);
    // A listener may remove itself while it is being called: then this thread is the one that calls it.
    if (teller_ == std::this_thread::get_id() || calling_ != listener)
        return;
    ++waitingRemovals_;
    callEnded_.wait(guard, [&] { return calling_ != listener; });
    --waitingRemovals_;
}

int32_t ActivityState::waitingRemovals() const
{
    const std::lock_guard guard(mutex_);
    return waitingRemovals_;
}

void ActivityState::onTimeEvent(const TimeEvent& event)
{
    if (event.type == TimeEventType::Start) {
        ++runningTransports_;
    } else if (event.type == TimeEventType::Stop) {
        // A clock that is activated while stopped sends a stop without a start.
        int32_t count = runningTransports_;
        while (count > 0 && !runningTransports_.compare_exchange_weak(count, count - 1)) {
        }
    }
}

} // namespace Tollerwyn::Video
