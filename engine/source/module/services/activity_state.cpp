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
    const FGuard changing(changeLock_);
    setActive(true);
}

void ActivityState::deactivate()
{
    const FGuard changing(changeLock_);
    setActive(false);
}

void ActivityState::beginShowing(IActivityListener& listener)
{
    const FGuard changing(changeLock_);
    if (std::ranges::find(showing_, &listener) == showing_.end())
        showing_.push_back(&listener);
    if (active_)
        tell(&listener, true);
    else
        setActive(true);
}

void ActivityState::endShowing(IActivityListener& listener)
{
    const FGuard changing(changeLock_);
    const bool wasShowing = std::erase(showing_, &listener) != 0;
    if (wasShowing && !showing_.empty())
        tell(&listener, false);
    else
        setActive(false);
}

void ActivityState::setActive(bool active)
{
    if (active_.exchange(active) == active)
        return;
    std::unique_lock guard(lock_);
    const auto listeners = listeners_;
    guard.unlock();
    for (IActivityListener* listener : listeners)
        tell(listener, active);
}

void ActivityState::tell(IActivityListener* listener, bool active)
{
    // One that was removed meanwhile, by a listener on this thread, may be gone.
    if (isListed(listener))
        active ? listener->activated() : listener->deactivated();
}

bool ActivityState::isListed(IActivityListener* listener)
{
    const FGuard guard(lock_);
    return std::ranges::find(listeners_, listener) != listeners_.end();
}

void ActivityState::addListener(IActivityListener* listener)
{
    const FGuard guard(lock_);
    listeners_.push_back(listener);
}

void ActivityState::removeListener(IActivityListener* listener)
{
    // A listener may remove itself while it is being called: the lock is this thread's then.
    const FGuard changing(changeLock_);
    std::erase(showing_, listener);
    const FGuard guard(lock_);
    removeValue(listeners_, listener);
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
