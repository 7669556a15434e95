#include "graphics/transfer/worker_pool.h"

#include "base/system_info.h"
#include "morvelt/implements.h"

#include <algorithm>
#include <chrono>

namespace Tollerwyn::Video {

class WorkerPool::ParallelWorker final : public Base::Thread::FThread {
public:
    explicit ParallelWorker(WorkerPool& pool) : FThread("Parallel Worker"), pool_(pool) {}

    /// While Windows unloads a library no thread can end, so the wait is limited once the thread has left the pool.
    void join()
    {
        constexpr int64_t kEndTimeoutMs = 5000;
        while (!waitForEnd(kEndTimeoutMs) && !hasLeft_) {
        }
    }

private:
    uint32_t run() override
    {
        pool_.serve();
        hasLeft_ = true;
        return 0;
    }

    WorkerPool& pool_;
    std::atomic<bool> hasLeft_{false};
};

WorkerPool::WorkerPool(uint32_t participants, Base::Thread::PriorityLevel priority)
{
    // All are made before any starts, so that nothing throws while threads are running.
    for (uint32_t i = 1; i < std::min(participants, ProcessorInfo().systemCount); ++i)
        workers_.push_back(std::make_unique<ParallelWorker>(*this));
    // If the system refuses a thread, the others do its share.
    for (const auto& worker : workers_) {
        worker->setPriority(priority);
        guarded([&] { worker->start(); });
    }
}

WorkerPool::~WorkerPool()
{
    // Windows kills the workers of a process that exits before it destroys a library's statics. A condition variable
    // that was notified would then wait for ever for its dead waiters.
    if (std::ranges::all_of(workers_, [](const auto& worker) { return worker->waitForEnd(0); }))
        return;
    {
        const std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    jobOffered_.notify_all();
    for (const auto& worker : workers_)
        worker->join();
}

void WorkerPool::run(ParallelJob& job)
{
    nextItem_ = 0;
    if (job.count() > 1) {
        {
            const std::lock_guard guard(mutex_);
            job_ = &job;
        }
        jobOffered_.notify_all();
    }
    runItems(job);

    // The helpers are on their last items, which usually end sooner than a sleeping thread could be woken.
    const auto sleepFrom = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
    while (helpers_ > 0 && std::chrono::steady_clock::now() < sleepFrom)
        __builtin_ia32_pause();

    std::unique_lock lock(mutex_);
    job_ = nullptr;
    helperLeft_.wait(lock, [this] { return helpers_ == 0; });
    if (exception_)
        std::rethrow_exception(std::exchange(exception_, nullptr));
}

void WorkerPool::serve()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        jobOffered_.wait(lock, [this] { return job_ || stopping_; });
        if (stopping_)
            return;
        ParallelJob& job = *job_;
        ++helpers_;
        lock.unlock();
        runItems(job);
        lock.lock();
        job_ = nullptr;
        if (--helpers_ == 0)
            helperLeft_.notify_one();
    }
}

void WorkerPool::runItems(ParallelJob& job)
{
    const int32_t count = job.count();
    for (int64_t item = nextItem_++; item < count; item = nextItem_++) {
        try {
            job.run(static_cast<uint32_t>(item));
        } catch (...) {
            const std::lock_guard guard(mutex_);
            if (!exception_)
                exception_ = std::current_exception();
        }
    }
}

} // namespace Tollerwyn::Video
