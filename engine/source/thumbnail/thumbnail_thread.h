#pragma once

#include "base/failure_log.h"
#include "base/thread.h"
#include "engine/source/thumbnail/preload_request.h"

#include <condition_variable>
#include <list>

namespace Tollerwyn::Video::Thumbnail {

/// Works through requests at the lowest priority, and only while no video plays. It takes the newest first: when the
/// user scrolls, that is the one in view. Any thread may call it; no foreign code runs under its lock.
class ThumbnailThread final : public Base::Thread::FThread {
public:
    /// Started; null if the system refuses the thread.
    static std::unique_ptr<ThumbnailThread> create();

    ThumbnailThread() : FThread("Rorur Adorazad") {}
    /// Gives the requests a second to finish, and cancels those that have not.
    ~ThumbnailThread() override;

    /// False if the same work is queued or running. Otherwise those that it supersedes are dropped without a callback
    /// or, if running, cancelled.
    bool addRequest(PreloadRequest request);

    /// Fails the queued requests and stops the running one. Unless called by a callback of that request, it returns
    /// when that one has been answered and has let go of its stream.
    void cancelPending();

private:
    uint32_t run() override;
    void serve(const PreloadRequest& request);
    bool process(const PreloadRequest& request);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<PreloadRequest> queue_; ///< Oldest first.
    /// Null again before its callback runs, so that whoever is told may ask for the same work at once.
    const PreloadRequest* current_ = nullptr;
    uint64_t takenCount_ = 0;
    uint64_t finishedCount_ = 0;
    bool isEnding_ = false;
    std::atomic<bool> hasLeft_{false};
    std::atomic<bool> cancel_{false}; ///< Of the current request.
    FailureLog failures_{"The thumbnail thread"};
};

} // namespace Tollerwyn::Video::Thumbnail
