/*
 * Tracks whether video is active and for which listeners, and how many clocks run. A change of
 * activity is made under the mutex and yields a list of entries; the mutex is then released and
 * the list told on the same thread. Entries are shared pointers, so a list outlives removals.
 * tell() and removeListener() meet in an entry's callers and its removed mark, which let a removal
 * wait for calls under way.
 */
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
    const Entries told = change(true);
    guard.unlock();
    tell(told, true);
}

void ActivityState::deactivate()
{
    std::unique_lock guard(mutex_);
    const Entries told = change(false);
    guard.unlock();
    tell(told, false);
}

bool ActivityState::isActiveFor(const IActivityListener& listener) const
{
    const std::lock_guard guard(mutex_);
    // With A and B showing and A ended, A is held back: the answer is false for A and true for B.
    return active_ && std::ranges::find(heldBack_, &listener) == heldBack_.end();
}

void ActivityState::beginShowing(IActivityListener& listener)
{
    std::unique_lock guard(mutex_);
    // Listed once however often it begins, so a single endShowing() takes it off.
    if (std::ranges::find(showing_, &listener) == showing_.end())
        showing_.push_back(&listener);
    std::erase(heldBack_, &listener);
    const Entries told = active_ ? entriesOf(listener) : change(true);
    guard.unlock();
    tell(told, true);
}

void ActivityState::endShowing(IActivityListener& listener)
{
    std::unique_lock guard(mutex_);
    const bool wasShowing = std::erase(showing_, &listener) != 0;
    Entries told;
    // With A and B showing, A's end holds back A and tells it alone. B's end then leaves none
    // showing, so change(false) lists everyone and A is told a second time.
    if (wasShowing && !showing_.empty()) {
        heldBack_.push_back(&listener);
        told = entriesOf(listener);
    } else {
        told = change(false);
    }
    guard.unlock();
    tell(told, false);
}

ActivityState::Entries ActivityState::change(bool active)
{
    if (active_.exchange(active) == active)
        return {};
    // The new state holds for all, so earlier exceptions lapse.
    heldBack_.clear();
    return listeners_;
}

ActivityState::Entries ActivityState::entriesOf(const IActivityListener& listener) const
{
    Entries found;
    std::ranges::copy_if(listeners_, std::back_inserter(found),
                         [&](const std::shared_ptr<Entry>& entry) { return entry->listener == &listener; });
    return found;
}

void ActivityState::tell(const Entries& entries, bool active)
{
    const std::thread::id self = std::this_thread::get_id();
    for (const std::shared_ptr<Entry>& entry : entries) {
        {
            const std::lock_guard guard(mutex_);
            // One that was removed meanwhile may be gone.
            if (entry->isRemoved)
                continue;
            // Noted under the same lock as the check, so a removal either is seen here or sees
            // this call and waits.
            entry->callers.push_back(self);
        }
        const auto endCall = [&] {
            const std::lock_guard guard(mutex_);
            // One occurrence only: a listener whose call makes a change may be called again on
            // this thread while the outer call is still under way.
            entry->callers.erase(std::ranges::find(entry->callers, self));
            callEnded_.notify_all();
        };
        try {
            active ? entry->listener->activated() : entry->listener->deactivated();
        } catch (...) {
            // Without this, a removal on another thread would wait forever. The entries after this
            // one are not told.
            endCall();
            throw;
        }
        endCall();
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
    std::erase(heldBack_, listener);
    const auto found = std::ranges::find_if(
        listeners_, [&](const std::shared_ptr<Entry>& entry) { return entry->listener == listener; });
    if (found == listeners_.end())
        return;
    const std::shared_ptr<Entry> entry = *found;
    listeners_.erase(found);
    entry->isRemoved = true;
    // A listener may remove itself while it is being called: the calls of this thread are not waited for.
    const std::thread::id self = std::this_thread::get_id();
    const auto isCalledByOthers = [&] {
        return std::ranges::any_of(entry->callers, [&](std::thread::id caller) { return caller != self; });
    };
    if (!isCalledByOthers())
        return;
    ++waitingForCalls_;
    // The wait releases the mutex, which endCall() needs. The signal is shared by all listeners,
    // so the condition is checked anew.
    callEnded_.wait(guard, [&] { return !isCalledByOthers(); });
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
        // A failed exchange reloads the count. With 1 running and two stops at once, one makes it
        // 0 and the other reads 0 and ends, so the count never falls below zero.
        while (count > 0 && !runningTransports_.compare_exchange_weak(count, count - 1)) {
        }
    }
}

} // namespace Tollerwyn::Video
