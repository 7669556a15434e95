#pragma once

#include "base/thread.h"
#include "graphics/transfer/parallel_executor.h"

#include <exception>
#include <vector>

namespace Tollerwyn::Video {

/// Threads that help a caller through the items of one job at a time.
///
/// The caller waits only for workers that have joined the job. One that wakes late on a busy machine delays nobody.
class WorkerPool {
public:
    /// The caller is one of the participants, of which there are no more than processors.
    WorkerPool(uint32_t participants, Base::Thread::PriorityLevel priority);
    ~WorkerPool();

    /// Not to be called by two threads at once. If items throw, it rethrows the first exception after the last item.
    void run(ParallelJob& job);

private:
    class ParallelWorker;

    void serve();
    void runItems(ParallelJob& job);

    std::mutex mutex_;
    std::condition_variable jobOffered_;
    std::condition_variable helperLeft_;
    ParallelJob* job_ = nullptr;      ///< Null while there is none that could use another helper.
    std::atomic<int32_t> helpers_{0}; ///< Changes only under the mutex.
    bool stopping_ = false;
    std::exception_ptr exception_;

    std::atomic<int64_t> nextItem_{0};
    std::vector<std::unique_ptr<ParallelWorker>> workers_;
};

} // namespace Tollerwyn::Video
