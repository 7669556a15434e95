#pragma once

#include "base/lock.h"
#include "engine/source/module/services/task.h"

namespace Tollerwyn::Video {

/// Tasks that wait to be run, each under a control of its own kind.
class TaskQueue {
public:
    /// False for no task, or an unknown kind.
    bool addTask(IPtr<ITask> task, TaskControlKind kind);

    /// Runs them on the calling thread until `stop` is set, then drops all: also those that have not run, and those
    /// added meanwhile. Answers false if one of them failed.
    bool runPending(const std::atomic<bool>& stop);

private:
    struct Entry {
        IPtr<ITask> task;
        TaskControlKind kind;
    };

    std::vector<Entry> takePending();

    FLock lock_;
    std::vector<Entry> pending_;
};

} // namespace Tollerwyn::Video
