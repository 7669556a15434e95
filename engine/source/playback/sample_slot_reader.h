#pragma once

#include "engine/source/playback/preload_task.h"
#include "engine/source/playback/sample_slot_ring.h"

#include <condition_variable>

namespace Tollerwyn::Video {

/// The outputs' end of the ring. It knows what the preload is working on, so that a still can wait for its frame.
class SampleSlotReader final : public IFrameSource, public IPreloadObserver {
public:
    explicit SampleSlotReader(SampleSlotRing& ring) : ring_(ring) {}

    /// Never waits for a running transport. The time-out starts anew whenever a task ends.
    SourceFrame read(const FrameRef& request, uint32_t timeoutMs) override;
    /// While they are stopped nothing is found, and a read that is waiting returns.
    void setOutputsStopped(bool stopped);

    void requestQueued(const PreloadTask& task) override;
    void requestFinished(const PreloadTask& task) override { requestEnded(task); }
    void requestDropped(const PreloadTask& task) override { requestEnded(task); }

private:
    void requestEnded(const PreloadTask& task);
    bool isComing(const FrameRef& request) const;

    SampleSlotRing& ring_;
    std::mutex mutex_; ///< Taken before the ring's.
    std::condition_variable changed_;
    std::vector<const PreloadTask*> pending_; ///< In the order in which they were queued.
    bool outputsStopped_ = false;
};

} // namespace Tollerwyn::Video
