/*
 * Collects tasks under a lock and runs them in batches outside it, so tasks may be added while
 * others run.
 */
#include "engine/source/module/services/task_queue.h"

namespace Tollerwyn::Video {

bool TaskQueue::addTask(IPtr<ITask> task, TaskControlKind kind)
{
    if (!task || !makeTaskControl(kind))
        return false;
    const FGuard guard(lock_);
    pending_.push_back({std::move(task), kind});
    return true;
}

bool TaskQueue::runPending(const std::atomic<bool>& stop)
{
    bool succeeded = true;
    for (const Entry& entry : takePending()) {
        if (stop)
            break;
        // Not short-circuited: a failed task makes the answer false, but the later ones still run.
        succeeded &= entry.task->execute(makeTaskControl(entry.kind, &stop).get());
    }
    takePending();
    return succeeded;
}

std::vector<TaskQueue::Entry> TaskQueue::takePending()
{
    const FGuard guard(lock_);
    return std::exchange(pending_, {});
}

} // namespace Tollerwyn::Video
