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
    const Entries listed = listeners_;
    tellEntries(listed, {++changes_, active}, guard);
}

void ActivityState::tell(IActivityListener* listener, bool active, std::unique_lock<std::mutex>& guard)
{
    Entries listed;
    std::ranges::copy_if(listeners_, std::back_inserter(listed),
                         [&](const std::shared_ptr<Entry>& entry) { return entry->listener == listener; });
    tellEntries(listed, {++changes_, active}, guard);
}

void ActivityState::tellEntries(const Entries& entries, Change change, std::unique_lock<std::mutex>& guard)
{
    for (const std::shared_ptr<Entry>& entry : entries)
        tellEntry(*entry, change, guard);
}

void ActivityState::tellEntry(Entry& entry, Change change, std::unique_lock<std::mutex>& guard)
{
    const std::thread::id self = std::this_thread::get_id();
    for (;;) {
        // One that a later change has reached already would go back.
        if (entry.isRemoved || entry.told >= change.number)
            return;
        if (!entry.caller)
            break;
        if (*entry.caller == self) {
            if (!entry.deferred || entry.deferred->number < change.number)
                entry.deferred = change;
            return;
        }
        ++waitingForCalls_;
        callEnded_.wait(guard);
        --waitingForCalls_;
    }
    for (Change next = change;;) {
        entry.told = next.number;
        entry.caller = self;
        guard.unlock();
        const auto endCall = [&] {
            guard.lock();
            entry.caller.reset();
            callEnded_.notify_all();
        };
        try {
            next.active ? entry.listener->activated() : entry.listener->deactivated();
        } catch (...) {
            endCall();
            throw;
        }
        endCall();
        const std::optional<Change> deferred = std::exchange(entry.deferred, std::nullopt);
        if (entry.isRemoved || !deferred || deferred->number <= entry.told)
            return;
        next = *deferred;
    }
}

void ActivityState::addListener(IActivityListener* listener)
{
    const std::lock_guard guard(mutex_);
    listeners_.push_back(std::make_shared<Entry>(Entry{listener}));
}

void ActivityState::removeListener(IActivityListener* listener)
{
    std::unique_lock guard(mutex_);
    std::erase(showing_, listener);
    const auto found = std::ranges::find_if(
        listeners_, [&](const std::shared_ptr<Entry>& entry) { return entry->listener == listener; });
    if (found == listeners_.end())
        return;
    const std::shared_ptr<Entry> entry = *found;
    listeners_.erase(found);
    entry->isRemoved = true;
    // A listener may remove itself while it is being called: then this thread is the one that calls it.
    if (!entry->caller || *entry->caller == std::this_thread::get_id())
        return;
    ++waitingForCalls_;
    callEnded_.wait(guard, [&] { return !entry->caller; });
    --waitingForCalls_;
}

int32_t ActivityState::waitingForCalls() const
{
    const std::lock_guard guard(mutex_);
    return waitingForCalls_;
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
