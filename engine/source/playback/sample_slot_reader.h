#pragma once

#include "engine/source/playback/preload_task.h"
#include "engine/source/playback/sample_slot_ring.h"

#include <condition_variable>

namespace Tollerwyn::Video {

/// The outputs' end of the ring. It knows what the preload is working on, so that a still can wait for its frame.
class SampleSlotReader final : public IFrameSource, public IPreloadObserver {
public:
    /// Called when a still that was given up on has been committed after all; without locks of the preload, on its
    /// thread. It has the outputs draw again.
    using LateFrameListener = std::function<void()>;

    explicit SampleSlotReader(SampleSlotRing& ring, LateFrameListener listener = {})
        : ring_(ring), lateFrameListener_(std::move(listener))
    {}

    /// Waits for no longer than the time-out in all, however many tasks end meanwhile.
    SourceFrame read(const FrameRef& request, uint32_t timeoutMs) override;
    /// While they are stopped nothing is found, and a read that is waiting returns.
    void setOutputsStopped(bool stopped);

    void requestQueued(const PreloadTask& task) override;
    void requestFinished(const PreloadTask& task) override;
    void requestDropped(const PreloadTask& task) override;

private:
    /// A still whose read timed out while its frame was still coming.
    struct LateStill {
        double time;
        uint64_t serial;
    };

    bool isComing(const FrameRef& request) const;
    void noteLate(const FrameRef& request);

    SampleSlotRing& ring_;
    const LateFrameListener lateFrameListener_;
    std::mutex mutex_; ///< Taken before the ring's.
    std::condition_variable changed_;
    std::vector<const PreloadTask*> pending_; ///< In the order in which they were queued.
    std::vector<LateStill> lateStills_;
    bool outputsStopped_ = false;
};

} // namespace Tollerwyn::Video
