#pragma once

#include "base/failure_log.h"
#include "base/thread.h"
#include "engine/source/playback/preload_task.h"

#include <condition_variable>
#include <optional>

namespace Tollerwyn::Video {

/// The thread that runs the preload's tasks, one at a time. One thread at a time may drive it, and no call waits for
/// the task that runs: a decode may take seconds.
class PreloadWorker final : private Base::Thread::FThread {
public:
    /// Does the work of a task, and answers whether it committed its frames.
    using Runner = std::function<bool(PreloadTask& task)>;

    /// What a cancel does about the task that is running. A stopped task ends at its next step, and is reported dropped
    /// at once, so that no reader waits for it. `Stop` leaves a task that is not interruptible, as the frame under a
    /// stopped playhead is: each such decode ends with a picture, however fast the locates come. `Drop` stops any task,
    /// for work whose frames the ring refuses, or that nobody shows.
    enum class Running { Leave, Stop, Drop };
    enum class Repeat { Never, LastRequest };

    /// Throws if the system refuses the thread.
    PreloadWorker(Runner runner, IPreloadObserver& observer, IFrameProvider& clock);
    ~PreloadWorker() override;

    /// Replaces the queue, then does about the running task as a cancel would. A reader that waits for a frame which
    /// both the old and the new tasks bring sees it coming throughout.
    void submit(const std::vector<SampleRequest>& requests, Repeat repeat, Running running = Running::Leave);
    /// Replaces the queue with the tasks of a new place of the playhead, and stops the running task as `Stop` does,
    /// unless it brings the frame of that time: that one, and no later task, is left to finish whatever cancel follows.
    /// One step, so that a task which ends meanwhile does not leave its place to a stale one.
    void relocate(const std::vector<SampleRequest>& requests, double time);
    /// Drops the queue and ends the repeating.
    void cancel(Running running);
    /// Whether the running task is going to bring the frame of that time.
    bool covers(double time);

private:
    uint32_t run() override;
    /// Waits for one. False when the thread is to end.
    bool takeTask(std::unique_lock<std::mutex>& guard);
    /// The caller holds the lock.
    void replaceQueue(const std::vector<SampleRequest>& requests, Repeat repeat, Running running);
    bool runningCovers(double time) const;
    void enqueue(const SampleRequest& request);
    void dropQueue();
    void stopRunning(Running running);

    const Runner runner_;
    IPreloadObserver& observer_;
    IFrameProvider& clock_;

    /// Not held while a task runs. The observer hears of queued and dropped tasks under it, and takes only the slot
    /// reader's lock, which comes after it.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<PreloadTask>> queue_;
    std::unique_ptr<PreloadTask> running_;
    bool runningProtected_ = false;
    /// Whether the observer has heard that the running task ended.
    bool runningReported_ = false;
    std::optional<SampleRequest> repeatRequest_;
    bool alive_ = true;
    FailureLog taskFailures_{"The preload"};
};

} // namespace Tollerwyn::Video
