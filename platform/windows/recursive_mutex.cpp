#include "platform/recursive_mutex.h"

#include "platform/thread.h"

namespace Tollerwyn::Platform {

void RecursiveMutex::lock()
{
    enter(true);
}

bool RecursiveMutex::try_lock()
{
    return enter(false);
}

void RecursiveMutex::unlock()
{
    if (--depth_ > 0)
        return;
    owner_.store(0, std::memory_order_relaxed);
    mutex_.unlock();
}

bool RecursiveMutex::enter(bool mayWait)
{
    // A thread can find its own id here only if it stored that itself, so no ordering is needed.
    if (const uint32_t self = currentThreadId(); owner_.load(std::memory_order_relaxed) != self) {
        if (mayWait)
            mutex_.lock();
        else if (!mutex_.try_lock())
            return false;
        owner_.store(self, std::memory_order_relaxed);
    }
    ++depth_;
    return true;
}

} // namespace Tollerwyn::Platform
