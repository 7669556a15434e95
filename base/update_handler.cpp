/*
 * Maps each object to its listeners and tells them of changes, at once or later from a queue.
 * Objects are compared by the key that keyOf() finds, so a listener added through one interface
 * can be removed through another. Both ways of sending meet in triggerUpdates(), which walks a
 * copy of the listener list and then reports to the object itself. lock_ guards the three
 * containers; removeDependent() takes it a second time through cancelUpdates(), so it must allow
 * re-entry.
 */
#include "base/update_handler.h"

#include "base/pointer_array.h"
#include "base/singleton.h"

namespace Tollerwyn {

namespace {

constexpr size_t kMostListenersTold = 10240;

/// The one pointer that all interfaces of an object share.
IUnknown* keyOf(IUnknown* object)
{
    if (const auto known = FObject::from(object))
        return known->asUnknown();
    // The queried reference is given back at once, so the key does not keep the object alive.
    return query<IUnknown>(object).get();
}

void reportDone(IUnknown* key, int32_t message)
{
    if (message == kDestroyedMessage)
        return;
    if (const auto object = FObject::from(key))
        object->updateDone(message);
}

} // namespace

UpdateHandler::UpdateHandler()
{
    if (!updateHandler())
        setUpdateHandler(this);
}

UpdateHandler::~UpdateHandler()
{
    if (updateHandler() == this)
        setUpdateHandler(nullptr);
}

void UpdateHandler::install()
{
    // Replaces a handler that is already there, which the constructor would leave in place.
    setUpdateHandler(Singleton::instance<UpdateHandler>());
}

Result UpdateHandler::addDependent(IUnknown* object, IChangeListener* listener)
{
    IUnknown* key = keyOf(object);
    if (!key || !listener)
        return Result::False;
    const FGuard guard(lock_);
    dependents_[key].push_back(listener);
    return Result::Ok;
}

Result UpdateHandler::removeDependent(IUnknown* object, IChangeListener* listener)
{
    IUnknown* key = keyOf(object);
    if (!key && !listener)
        return Result::False;
    const auto isMeant = [&](const IChangeListener* candidate) { return !listener || candidate == listener; };

    const FGuard guard(lock_);
    // Entries are overwritten, not erased, so that the index of a walk in progress still fits and
    // the walk skips the null.
    for (Delivery& delivery : deliveries_) {
        if (!key || delivery.key == key)
            std::ranges::replace_if(delivery.listeners, isMeant, nullptr);
    }
    auto [entry, end] = key ? dependents_.equal_range(key) : std::pair(dependents_.begin(), dependents_.end());
    while (entry != end) {
        std::erase_if(entry->second, isMeant);
        entry = entry->second.empty() ? dependents_.erase(entry) : std::next(entry);
    }
    // With the last listener gone, nobody would hear the changes still queued.
    if (key && !dependents_.contains(key))
        cancelUpdates(key);
    return Result::Ok;
}

bool UpdateHandler::tellListeners(const Change& change)
{
    std::unique_lock guard(lock_);
    const auto found = dependents_.find(change.key);
    if (found == dependents_.end())
        return false;
    // A copy, so a listener added during the walk is not told of this change. A std::list keeps
    // this iterator valid while nested or parallel walks add and erase their own entries.
    const auto delivery = deliveries_.insert(deliveries_.end(), {change.key, found->second});
    for (size_t i = 0; i < std::min(delivery->listeners.size(), kMostListenersTold); ++i) {
        if (IChangeListener* listener = delivery->listeners[i]) {
            guard.unlock();
            guarded([&] { listener->update(change.key, change.message); });
            guard.lock();
        }
    }
    deliveries_.erase(delivery);
    return true;
}

Result UpdateHandler::triggerUpdates(IUnknown* object, int32_t message)
{
    // Held, because a listener may let the object go.
    const IPtr key(keyOf(object));
    if (!key)
        return Result::False;
    const bool told = tellListeners({key.get(), message});
    reportDone(key.get(), message);
    return okIf(told);
}

Result UpdateHandler::deferUpdates(IUnknown* object, int32_t message)
{
    const Change change{keyOf(object), message};
    if (!change.key)
        return Result::False;
    const FGuard guard(lock_);
    // Without listeners the change is done at once. An equal change still in the queue stands for
    // both: message 5 deferred twice for one object is told once.
    if (!dependents_.contains(change.key))
        reportDone(change.key, message);
    else if (!containsValue(deferred_, change))
        deferred_.push_back(change);
    return Result::Ok;
}

Result UpdateHandler::cancelUpdates(IUnknown* object)
{
    IUnknown* key = keyOf(object);
    const FGuard guard(lock_);
    std::erase_if(deferred_, [&](const Change& change) { return change.key == key; });
    return okIf(key != nullptr);
}

Result UpdateHandler::triggerDeferedUpdates(IUnknown* object)
{
    IUnknown* key = keyOf(object);
    // An object without a key must not pass for null, which would deliver everything.
    if (object && !key)
        return Result::Ok;
    const auto isDue = [&](const Change& change) {
        return (!key || change.key == key) && std::ranges::count(deliveries_, change.key, &Delivery::key) == 0;
    };
    // Searches from the front each time, because the queue may change while the lock is open. A
    // change leaves the queue before it is told, so a listener may defer the same one again.
    for (;;) {
        std::unique_lock guard(lock_);
        const auto next = std::ranges::find_if(deferred_, isDue);
        if (next == deferred_.end())
            return Result::Ok;
        const Change change = *next;
        deferred_.erase(next);
        guard.unlock();
        triggerUpdates(change.key, change.message);
    }
}

} // namespace Tollerwyn
