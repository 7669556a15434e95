#pragma once

#include "platform/recursive_mutex.h"

#include <mutex>

namespace Tollerwyn {

/// The recursive lock with which shared objects guard their state. The standard guards and
/// std::condition_variable_any work with it.
///
/// Take FLock where the lock may be taken again by the thread that holds it (callbacks into the owner, listeners,
/// public calls that call each other), and never std::recursive_mutex, whose MinGW build leaks. A lock that no thread
/// takes twice may be a std::mutex with std::condition_variable: a leaf that guards only its class's state, or a lock
/// held across calls out to objects that come after it in the lock order (docs/architecture.md) and never call back
/// into its class, as the preload worker's observer and an access stream's reader and decoder do not. Such a lock's
/// comment names what it calls. Should readers ever need to share, use ReadWriteLock, never std::shared_mutex.
class FLock {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    /// True if the lock was taken without waiting.
    bool trylock() { return mutex_.try_lock(); }
    bool try_lock() { return trylock(); }

private:
    Platform::RecursiveMutex mutex_;
};

/// Holds a lock for a scope: `FGuard guard(lock_);`
using FGuard = std::lock_guard<FLock>;

} // namespace Tollerwyn
