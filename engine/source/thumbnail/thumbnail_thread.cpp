/*
 * Serves preload requests one at a time on an idle-priority thread. addRequest() queues them,
 * run() takes the newest, and serve() has process() do the work and then answers. mutex_ guards
 * the queue, the counts and current_, and is released for the work and the callbacks. changed_
 * announces new work, the end and each finished request.
 */
#include "engine/source/thumbnail/thumbnail_thread.h"

#include "engine/source/module/services/task_queue.h"
#include "engine/source/thumbnail/thumbnail_tasks.h"

#include <algorithm>

namespace Tollerwyn::Video::Thumbnail {

namespace {

constexpr int64_t kGraceMs = 1000;
constexpr int64_t kEndTimeoutMs = 5000;

// A callback that throws is logged here, so that it cannot end the thread's loop.
void answer(const PreloadRequest& request, bool succeeded, FailureLog& failures)
{
    if (!request.callback)
        return;
    guardedAndLogged(failures, "the answer to a request", [&] {
        if (succeeded)
            request.callback->onDone(request.requestId, request.cache.get());
        else
            request.callback->onFailed(request.cache.get());
    });
}

} // namespace

std::unique_ptr<ThumbnailThread> ThumbnailThread::create()
{
    auto thread = std::make_unique<ThumbnailThread>();
    thread->setPriority(Base::Thread::PriorityLevel::Idle);
    return thread->start() ? std::move(thread) : nullptr;
}

ThumbnailThread::~ThumbnailThread()
{
    // Windows kills the threads of an exiting process before it destroys a library's statics.
    if (waitForEnd(0))
        return;
    {
        const std::lock_guard lock(mutex_);
        // This does not empty the queue: run() goes on until nothing is left, which is what the
        // grace time is for.
        isEnding_ = true;
        changed_.notify_all();
    }
    if (waitForEnd(kGraceMs))
        return;
    // While Windows unloads a library no thread can end, so the wait is limited once this one has left its loop.
    do
        cancelPending();
    while (!waitForEnd(kEndTimeoutMs) && !hasLeft_);
}

bool ThumbnailThread::addRequest(PreloadRequest request)
{
    std::list<PreloadRequest> stale; // Outlives the lock.
    const std::lock_guard lock(mutex_);
    const auto isSame = [&](const PreloadRequest& other) { return request.sameWork(other); };
    // A running request that is already cancelled will fail, so the same work may be queued again.
    if (std::ranges::any_of(queue_, isSame) || (current_ && !cancel_ && isSame(*current_)))
        return false;
    for (auto next = queue_.begin(); next != queue_.end();) {
        // The iterator moves on before the splice, which takes its node to the other list.
        if (const auto queued = next++; request.supersedes(*queued))
            stale.splice(stale.end(), queue_, queued);
    }
    if (current_ && request.supersedes(*current_))
        cancel_ = true;
    queue_.push_back(std::move(request));
    changed_.notify_all();
    return true;
}

void ThumbnailThread::cancelPending()
{
    std::unique_lock lock(mutex_);
    const std::list<PreloadRequest> dropped = std::exchange(queue_, {});
    // With 7 taken and 6 finished, the wait ends at 7 finished, whatever is taken later. With 7
    // and 7 it ends at once, and run() clears cancel_ when it takes the next request.
    const uint64_t running = takenCount_;
    cancel_ = true;
    // On the thread itself this would wait forever, as the count rises only after the callback has
    // returned.
    if (!isCurrentThread())
        changed_.wait(lock, [&] { return finishedCount_ >= running; });
    lock.unlock();
    for (const PreloadRequest& request : dropped)
        answer(request, false, failures_);
}

uint32_t ThumbnailThread::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return isEnding_ || !queue_.empty(); });
        if (queue_.empty())
            break;
        std::optional request = std::move(queue_.back());
        queue_.pop_back();
        current_ = &*request;
        cancel_ = false;
        ++takenCount_;

        lock.unlock();
        serve(*request);
        // Lets go of the stream before the request counts as finished, and outside the lock.
        request.reset();
        lock.lock();

        ++finishedCount_;
        changed_.notify_all();
    }
    lock.unlock();
    hasLeft_ = true;
    return 0;
}

void ThumbnailThread::serve(const PreloadRequest& request)
{
    bool succeeded = guardedAndLogged(failures_, "a request", false, [&] { return process(request); });
    {
        const std::lock_guard lock(mutex_);
        // Decided together with clearing current_: a cancellation up to here makes the request
        // fail, a later one no longer changes its answer.
        succeeded = succeeded && !cancel_;
        current_ = nullptr;
    }
    answer(request, succeeded, failures_);
}

// A request without an access stream, such as the factory's prepared groups, skips opening and
// closing. Cancellation is checked before the stream is opened, and cancel_ is passed on so that
// the queue can stop midway.
bool ThumbnailThread::process(const PreloadRequest& request)
{
    IVideoAccessStream* stream = request.accessStream.get();
    if (cancel_ || (stream && stream->open(makeThumbnailOpenAttributes(request.size).get()) != Result::Ok))
        return false;
    TaskQueue tasks;
    const bool isComplete =
        tasks.addTask(createThumbnailTaskRoot(request), TaskControlKind::WhenIdle) && tasks.runPending(cancel_);
    if (stream)
        stream->close();
    // Other thumbnails are of use one by one, a record only as a whole.
    return isComplete || request.kind != PreloadRequest::Kind::Record;
}

} // namespace Tollerwyn::Video::Thumbnail
