#pragma once

#include "platform/recursive_mutex.h"

#include <mutex>

namespace Tollerwyn {

/// The recursive lock with which shared objects guard their state. The standard guards and
/// std::condition_variable_any work with it.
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
