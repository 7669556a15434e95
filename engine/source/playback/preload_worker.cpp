/*
 * Runs preload tasks one after another on its own thread and tells the observer how each ended.
 * Callers change the queue under the lock; the thread moves the front task to running_, works on
 * it without the lock, and takes the lock again to settle the report. Stopping a task only sets a
 * state in its control, and runningReported_ makes sure that whoever reports its end first is the
 * only one. With the queue empty, a repeat request keeps making new tasks.
 */
#include "engine/source/playback/preload_worker.h"

#include <cstdio>
#include <stdexcept>

namespace Tollerwyn::Video {

namespace {

/// For the log: "a task of 4 frames from 12.5 s".
std::string describeTask(const PreloadTask& task)
{
    if (task.frames.empty())
        return "a task without frames";
    char text[80];
    const size_t count = task.frames.size();
    std::snprintf(text, sizeof text, "a task of %zu frame%s from %.3f s", count, count == 1 ? "" : "s",
                  task.frames.front().start);
    return text;
}

} // namespace

PreloadWorker::PreloadWorker(Runner runner, IPreloadObserver& observer, IFrameProvider& clock)
    : FThread("Video Preload"), runner_(std::move(runner)), observer_(observer), clock_(clock)
{
    // Started only in the body, when the mutex, the queue and the flags that run() uses have been
    // constructed.
    if (!FThread::start())
        throw std::runtime_error("the preload thread cannot be started");
}

PreloadWorker::~PreloadWorker()
{
    {
        const std::lock_guard guard(mutex_);
        // Changed under the lock, so that the thread cannot miss the wake between its check of
        // alive_ and its wait.
        alive_ = false;
        dropQueue();
        if (running_)
            running_->control.setState(TaskState::Stop);
    }
    wake_.notify_one();
    // The running task is still reported by the thread, which uses the members until it ends.
    waitForEnd();
}

void PreloadWorker::submit(const std::vector<SampleRequest>& requests, Repeat repeat, Running running)
{
    const std::lock_guard guard(mutex_);
    replaceQueue(requests, repeat, running);
}

void PreloadWorker::relocate(const std::vector<SampleRequest>& requests, double time)
{
    const std::lock_guard guard(mutex_);
    // Decided before the queue is replaced, because stopRunning() reads the flag there. It stays
    // set until the next task is taken.
    if (runningCovers(time))
        runningProtected_ = true;
    replaceQueue(requests, Repeat::Never, Running::Stop);
}

void PreloadWorker::replaceQueue(const std::vector<SampleRequest>& requests, Repeat repeat, Running running)
{
    // The new tasks are announced before the old ones are dropped, so that a reader that waits for a frame which both
    // bring goes on waiting.
    const std::deque<std::unique_ptr<PreloadTask>> replaced = std::exchange(queue_, {});
    repeatRequest_.reset();
    for (const SampleRequest& request : requests)
        enqueue(request);
    for (const auto& task : replaced) {
        task->control.setState(TaskState::Stop);
        observer_.requestDropped(*task);
    }
    if (repeat == Repeat::LastRequest && !requests.empty())
        repeatRequest_ = requests.back();
    stopRunning(running);
    wake_.notify_one();
}

void PreloadWorker::cancel(Running running)
{
    const std::lock_guard guard(mutex_);
    dropQueue();
    stopRunning(running);
}

void PreloadWorker::stopRunning(Running running)
{
    // Drop heeds neither the task's own flag nor the protection.
    const bool stops = running == Running::Drop ||
                       (running == Running::Stop && running_ && running_->interruptible && !runningProtected_);
    if (stops && running_) {
        running_->control.setState(TaskState::Stop);
        if (!std::exchange(runningReported_, true))
            observer_.requestDropped(*running_);
    }
}

bool PreloadWorker::covers(double time)
{
    const std::lock_guard guard(mutex_);
    return runningCovers(time);
}

bool PreloadWorker::runningCovers(double time) const
{
    return running_ && !runningReported_ && running_->covers(time);
}

uint32_t PreloadWorker::run()
{
    std::unique_lock guard(mutex_);
    while (takeTask(guard)) {
        // Stays valid without the lock, as only this thread replaces or resets running_.
        PreloadTask& task = *running_;
        guard.unlock();
        const bool committed = guardedAndLogged(
            taskFailures_, [&task] { return describeTask(task); }, false, [&] { return runner_(task); });
        guard.lock();
        // Marked before the lock is released, so that a cancel during the callback does not report
        // the task again.
        if (!std::exchange(runningReported_, true)) {
            guard.unlock();
            committed ? observer_.requestFinished(task) : observer_.requestDropped(task);
            guard.lock();
        }
        running_.reset();
    }
    return 0;
}

bool PreloadWorker::takeTask(std::unique_lock<std::mutex>& guard)
{
    while (alive_ && queue_.empty()) {
        if (!repeatRequest_) {
            wake_.wait(guard);
            continue;
        }
        wake_.wait_for(guard, std::chrono::milliseconds(repeatRequest_->repeatIntervalMs));
        // Both are checked again because the wait releases the lock: a cancel may have ended the
        // repeating, or a submit may have filled the queue.
        if (repeatRequest_ && queue_.empty())
            enqueue(*repeatRequest_);
    }
    if (!alive_)
        return false;
    running_ = std::move(queue_.front());
    queue_.pop_front();
    runningReported_ = runningProtected_ = false;
    return true;
}

void PreloadWorker::enqueue(const SampleRequest& request)
{
    // Making the task asks the request for its reference, so each repeat starts from where the
    // transport is by then.
    queue_.push_back(std::make_unique<PreloadTask>(request, clock_));
    observer_.requestQueued(*queue_.back());
}

void PreloadWorker::dropQueue()
{
    repeatRequest_.reset();
    for (const auto& task : queue_) {
        // Stopped before it is reported, as the slot reader tells by that state whether it may
        // draw again from the callback.
        task->control.setState(TaskState::Stop);
        observer_.requestDropped(*task);
    }
    queue_.clear();
}

} // namespace Tollerwyn::Video
