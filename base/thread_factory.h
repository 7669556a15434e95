#pragma once

#include "base/lock.h"
#include "base/semaphore.h"
#include "base/thread.h"

#include <deque>
#include <functional>
#include <memory>
#include <string_view>

namespace Tollerwyn::Base::Thread {

/// These two and ThreadCondition may also be plain members.
using ThreadMutex = FLock;
using ThreadSemaphore = Semaphore;

/// Wakes its waiters in the order they came. All of them use one mutex, which also guards the queue.
class ThreadCondition {
public:
    /// Call it WITHOUT the mutex. It takes the mutex to ask `mustWait`, waits once, and returns without the mutex.
    /// True if it waited.
    bool wait(ThreadMutex& mutex, const std::function<bool()>& mustWait);
    /// The same, but false after the time-out as well.
    bool waitFor(int64_t timeoutMs, ThreadMutex& mutex, const std::function<bool()>& mustWait);

    /// Call both WITH the mutex. They answer whether, and how many, waiters were woken.
    bool notifyOne();
    uint32_t notifyAll();

private:
    std::deque<std::shared_ptr<ThreadSemaphore>> waiters_;
};

/// A named thread that runs one callable with COM initialised. Join it before destroying it. Without a system
/// thread (made by ThreadFactory::createThread) each operation does nothing.
class WorkerThread : private FThreadBase {
public:
    WorkerThread(std::string name, std::function<void()> body);

    /// Returns once the body runs; false if there is no thread.
    bool start() override;
    /// Returns at once if the thread was never started.
    void join();
    void setPriority(PriorityLevel level) { applyPriority(level); }
    /// Pins the thread to that processor (modulo 64), if the process may run on it.
    void setAffinity(uint32_t processorIndex);

private:
    friend struct ThreadFactory;

    uint32_t run() override;

    std::function<void()> body_;
    Semaphore begun_;
    bool started_ = false;
};

/// Makes the objects of this header.
struct ThreadFactory {
    /// A thread that waits for start(), or null if the system refuses it.
    static std::unique_ptr<WorkerThread> createThread(std::string_view name, std::function<void()> body);
    // These three are part of the library's contract; the module itself holds such objects as plain members.
    static std::unique_ptr<ThreadSemaphore> createSemaphore(uint32_t initialCount);
    static std::unique_ptr<ThreadMutex> createMutex();
    static std::unique_ptr<ThreadCondition> createCondition();
    /// The time is taken modulo 2^32, and 0xFFFFFFFF is for ever.
    static void sleep(uint64_t milliseconds);
};

} // namespace Tollerwyn::Base::Thread
