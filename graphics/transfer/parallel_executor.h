#pragma once

#include "morvelt/iptr.h"

namespace Tollerwyn::Video {

/// Items of work that may run at the same time.
class ParallelJob {
public:
    /// True on success. The executor ignores that: a job keeps its own record of failures.
    virtual bool run(uint32_t index) = 0;
    virtual int32_t count() const = 0;
    virtual ~ParallelJob() = default;
};

/// Spreads a job over a few worker threads and the calling thread.
struct IParallelExecutor : IUnknown {
    static constexpr InterfaceId<IParallelExecutor> iid{"C09741DF-13E1-9546-9D68-D6068AF7050B"};

    /// Returns when every item has run; False if there is no pool and none has. Jobs of several callers run one after
    /// the other, so an item must not call this. If items throw, the first exception is rethrown at the end.
    virtual Result execute(ParallelJob& job) = 0;
};

/// An executor with up to four participants, and no more than there are processors.
IPtr<IParallelExecutor> createParallelExecutor();

/// Runs the job on the executor, or on the calling thread if that is null or runs nothing.
void runJob(ParallelJob& job, IParallelExecutor* executor);

} // namespace Tollerwyn::Video
