#pragma once

#ifndef _WIN32
#include <shared_mutex>
#endif

namespace Tollerwyn::Platform {

#ifdef _WIN32
/// Use this in place of std::shared_mutex. MinGW's sets itself up on first use, and when two threads meet there, one
/// of them goes on without the lock.
class SharedMutex {
public:
    SharedMutex() = default;
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();
    void lock_shared();
    bool try_lock_shared();
    void unlock_shared();

private:
    void* slimLock_ = nullptr;
};
#else
using SharedMutex = std::shared_mutex;
#endif

} // namespace Tollerwyn::Platform
