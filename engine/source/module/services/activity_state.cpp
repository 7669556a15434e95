#include "engine/source/module/services/activity_state.h"

#include "base/singleton.h"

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
    for (IActivityListener* listener : listeners)
        active ? listener->activated() : listener->deactivated();
}

void ActivityState::addListener(IActivityListener* listener)
{
    const FGuard guard(lock_);
    listeners_.push_back(listener);
}

void ActivityState::removeListener(IActivityListener* listener)
{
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
