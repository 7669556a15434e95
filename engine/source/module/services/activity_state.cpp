#include "engine/source/module/services/activity_state.h"

#include "base/singleton.h"

#include <algorithm>

namespace Tollerwyn::Video {

ActivityState* ActivityState::instance(bool create)
{
    return Singleton::instance<ActivityState>(create);
}

void ActivityState::setActive(bool active)
{
    if (active_.exchange(active) == active)
        return;
    std::unique_lock guard(lock_);
    const auto listeners = listeners_;
    guard.unlock();
    const std::thread::id self = std::this_thread::get_id();
    for (IActivityListener* listener : listeners) {
        // One that was removed meanwhile may be gone.
        guard.lock();
        const bool isListed = std::ranges::find(listeners_, listener) != listeners_.end();
        if (isListed)
            calls_.push_back({self, listener});
        guard.unlock();
        if (!isListed)
            continue;
        active ? listener->activated() : listener->deactivated();
        guard.lock();
        std::erase_if(calls_, [&](const Call& made) { return made.thread == self && made.listener == listener; });
        guard.unlock();
        callEnded_.notify_all();
    }
}

void ActivityState::addListener(IActivityListener* listener)
{
    const FGuard guard(lock_);
    listeners_.push_back(listener);
}

void ActivityState::removeListener(IActivityListener* listener)
{
    std::unique_lock guard(lock_);
    removeValue(listeners_, listener);
    // A listener may remove itself while it is being called, but not wait for itself.
    callEnded_.wait(guard, [&] {
        return std::ranges::none_of(calls_, [&](const Call& call) {
            return call.listener == listener && call.thread != std::this_thread::get_id();
        });
    });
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
