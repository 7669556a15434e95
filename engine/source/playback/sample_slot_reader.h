#pragma once

#include "engine/source/playback/preload_task.h"
#include "engine/source/playback/sample_slot_ring.h"

#include <condition_variable>
#include <optional>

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
    ///
    /// A still whose frame is not there yet may be answered with the frame of a place before, which the transport
    /// passed while it was decoded, as in a drag: the picture follows the drag. Its own frame is then drawn when it
    /// comes.
    SourceFrame read(const FrameRef& request, uint32_t timeoutMs, std::span<const double> held = {}) override;
    /// While they are stopped nothing is found, and a read that is waiting returns.
    void setOutputsStopped(bool stopped);
    /// How many reads wait for a frame that is coming, having looked again since the latest change of the ring or of
    /// the tasks.
    int waitingReads();

    void requestQueued(const PreloadTask& task) override;
    void requestFinished(const PreloadTask& task) override;
    void requestDropped(const PreloadTask& task) override;

private:
    /// A place of a stopped playhead, and the serial of its locate.
    struct Still {
        double time;
        uint64_t serial;
    };

    bool isComing(const FrameRef& request) const;
    /// Not found if there is none for it.
    SourceFrame takeStandIn(const FrameRef& request, std::span<const double> held) const;
    void noteLate(const FrameRef& request);
    /// Forgets the late stills whose frames nothing brings any more; true if there were any. The caller holds the lock.
    bool answerAbandoned();
    /// The caller holds the lock.
    void wakeReads();

    SampleSlotRing& ring_;
    const LateFrameListener lateFrameListener_;
    std::mutex mutex_; ///< Taken before the ring's.
    std::condition_variable changed_;
    std::vector<const PreloadTask*> pending_; ///< In the order in which they were queued.
    /// Those whose read timed out, or was answered with another frame, while their own was still coming.
    std::vector<Still> lateStills_;
    /// The frame of a place before that came last.
    std::optional<Still> standIn_;
    /// Of the latest still that has been given its own frame since the outputs started.
    std::optional<uint64_t> shownSerial_;
    bool outputsStopped_ = false;
    int waitingReads_ = 0;
    uint64_t wakeCount_ = 0;
};

} // namespace Tollerwyn::Video
