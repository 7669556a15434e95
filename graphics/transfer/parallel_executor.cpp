#include "graphics/transfer/parallel_executor.h"

#include "base/lock.h"
#include "graphics/transfer/worker_pool.h"
#include "morvelt/implements.h"
#include "platform/system.h"

namespace Tollerwyn::Video {

namespace {

constexpr uint32_t kParticipants = 4;

class ParallelExecutor final : public Implements<IParallelExecutor> {
public:
    ParallelExecutor()
    {
        guarded(
            [this] { pool_ = std::make_unique<WorkerPool>(kParticipants, Base::Thread::PriorityLevel::AboveNormal); });
    }

    ~ParallelExecutor() override
    {
        // A host that exits without stopping the module gets here from the library's statics, after Windows has
        // killed the workers. A dead worker may hold what the pool's locks and conditions are made of, and destroying
        // them would wait for it for ever: the pool is left to the ending process.
        if (Platform::isProcessEnding())
            static_cast<void>(pool_.release());
    }

    Result execute(ParallelJob& job) override
    {
        if (!pool_)
            return Result::False;
        const FGuard guard(lock_);
        pool_->run(job);
        return Result::Ok;
    }

private:
    FLock lock_;
    std::unique_ptr<WorkerPool> pool_;
};

} // namespace

IPtr<IParallelExecutor> createParallelExecutor()
{
    return makeObject<ParallelExecutor>();
}

void runJob(ParallelJob& job, IParallelExecutor* executor)
{
    if (executor && executor->execute(job) == Result::Ok)
        return;
    for (int32_t item = 0; item < job.count(); ++item)
        job.run(static_cast<uint32_t>(item));
}

} // namespace Tollerwyn::Video
