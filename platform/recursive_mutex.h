#pragma once

#ifdef _WIN32
#include "platform/shared_mutex.h"

#include <atomic>
#include <cstdint>
#else
#include <mutex>
#endif

namespace Tollerwyn::Platform {

#ifdef _WIN32
/// Use this in place of std::recursive_mutex. MinGW's has no destructor, so each leaks a heap block, and a kernel
/// handle once a thread has had to wait for it. This one owns nothing, and a static one works at any time.
class RecursiveMutex {
public:
    void lock();
    bool try_lock();
    void unlock();

private:
    bool enter(bool mayWait);

    SharedMutex mutex_;
    std::atomic<uint32_t> owner_{0}; ///< No thread has the id 0.
    uint32_t depth_ = 0;
};
#else
using RecursiveMutex = std::recursive_mutex;
#endif

} // namespace Tollerwyn::Platform
