/*
 * Runs callables on named threads and lets threads wait for one another. A thread signals from
 * inside run() that it is under way, and the first start() returns only then. A condition queues
 * one semaphore for each waiter; a notifier takes entries off the queue under the shared mutex and
 * releases them, so a wake-up is kept even if it comes before the wait begins.
 */
#include "base/thread_factory.h"

#include "base/pointer_array.h"
#include "platform/system.h"

#include <limits>
#include <utility>

namespace Tollerwyn::Base::Thread {

bool ThreadCondition::wait(ThreadMutex& mutex, const std::function<bool()>& mustWait)
{
    return waitFor(kWaitForever, mutex, mustWait);
}

bool ThreadCondition::waitFor(int64_t timeoutMs, ThreadMutex& mutex, const std::function<bool()>& mustWait)
{
    std::unique_lock guard(mutex);
    if (!mustWait())
        return false;
    // Queued under the same hold of the mutex as the question above, so no notifier can slip in
    // between. The local copy keeps the semaphore alive after a notifier has popped the entry.
    const auto wakeUp = waiters_.emplace_back(std::make_shared<ThreadSemaphore>());
    guard.unlock();
    if (wakeUp->wait(timeoutMs))
        return true;
    // Left in the queue, the entry would swallow a later notify. If it is gone, a notify came just in time.
    guard.lock();
    return !removeValue(waiters_, wakeUp);
}

bool ThreadCondition::notifyOne()
{
    if (waiters_.empty())
        return false;
    const auto oldest = std::move(waiters_.front());
    waiters_.pop_front();
    oldest->release();
    return true;
}

uint32_t ThreadCondition::notifyAll()
{
    const auto woken = std::exchange(waiters_, {});
    for (const auto& waiter : woken)
        waiter->release();
    return static_cast<uint32_t>(woken.size());
}

WorkerThread::WorkerThread(std::string name, std::function<void()> body)
    : FThreadBase(std::move(name)), body_(std::move(body))
{}

bool WorkerThread::start()
{
    if (!nativeThread())
        return false;
    // Only the first call resumes the thread and waits, since run() releases begun_ just once.
    if (!std::exchange(started_, true)) {
        nativeThread()->resume();
        begun_.wait();
    }
    return true;
}

uint32_t WorkerThread::run()
{
    begun_.release();
    body_();
    return 0;
}

void WorkerThread::join()
{
    // A thread that was never resumed would never end, nor would this wait.
    if (started_)
        waitForEnd(kWaitForever);
}

void WorkerThread::setAffinity(uint32_t processorIndex)
{
    // Index 70 becomes 6, and bit 6 of the process mask decides; if it is clear, the affinity
    // stays as it was.
    const auto number = processorIndex % 64;
    if (Platform::processAffinityMask() & (uint64_t{1} << number))
        FThreadBase::setAffinity({.mode = AffinityMode::OneProcessor, .processor = number});
}

std::unique_ptr<WorkerThread> ThreadFactory::createThread(std::string_view name, std::function<void()> body)
{
    auto worker = std::make_unique<WorkerThread>(std::string(name), std::move(body));
    return worker->createThread() ? std::move(worker) : nullptr;
}

std::unique_ptr<ThreadSemaphore> ThreadFactory::createSemaphore(uint32_t initialCount)
{
    return std::make_unique<ThreadSemaphore>(initialCount);
}

std::unique_ptr<ThreadMutex> ThreadFactory::createMutex()
{
    return std::make_unique<ThreadMutex>();
}

std::unique_ptr<ThreadCondition> ThreadFactory::createCondition()
{
    return std::make_unique<ThreadCondition>();
}

void ThreadFactory::sleep(uint64_t milliseconds)
{
    // Nobody else knows this semaphore, so only the time-out ends the wait. 4294967297 ms is cut
    // to 1 ms.
    const auto time = static_cast<uint32_t>(milliseconds);
    Semaphore().wait(time == std::numeric_limits<uint32_t>::max() ? int64_t{kWaitForever} : time);
}

} // namespace Tollerwyn::Base::Thread
