#pragma once

#include "engine/source/playback/preload_request_builder.h"
#include "engine/source/playback/preload_strategies.h"
#include "engine/source/playback/preload_worker.h"

namespace Tollerwyn::Video {

/// Keeps the ring filled with the frames that the transport is about to need. Any thread may use it.
///
/// It follows either the clock, or the tagged events of a render on request, and ignores the other kind.
class PlaybackPreload final : public ITimeEventListener, public IOutputEnableListener {
public:
    PlaybackPreload(PlaylistModel& playlist, SampleSlotRing& ring, IFrameProvider& clock, IPreloadObserver& observer);

    void onTimeEvent(const TimeEvent& event) override;
    void outputEnabled(IVideoOutputLink& output, size_t enabledCount) override;
    void outputDisabled(IVideoOutputLink& output, size_t enabledCount) override;

    void setMode(PlaybackMode mode);
    /// These two count from the next replay.
    void setFrameRate(double framesPerSecond) { strategies_.setFrameRate(framesPerSecond); }
    void setOutputDelayRange(DelayRange delays) { strategies_.setDelayRange(delays); }

    /// Ends all work and empties the ring. Locates are then ignored until a replay.
    void reset();
    /// Takes up the work for the last event again, and from now on follows the events of that tag.
    void replay(bool tag);
    void replay();
    void restart(bool tag);
    /// Restarts at a reference that did not come with an event.
    void activate(const FrameRef& reference);

private:
    /// What the transport is doing. Starting lasts until playback has been submitted; a render stays in it.
    enum class Mode { Stopped, Starting, Running, Scrubbing };

    void setState(Mode mode);
    void enter();
    void exit();
    void tick();
    void onReset();
    void resume();
    void submitForReference();

    SampleSlotRing& ring_;
    PreloadStrategySet strategies_;
    PreloadRequestBuilder builder_;

    /// Taken before the worker's lock, and held while a cancel waits. The worker's thread never takes it.
    FLock lock_;
    Mode mode_ = Mode::Stopped;
    /// Empty after a cancel. Nothing is submitted without a strategy, and none is selected while there is one.
    std::optional<PreloadStrategy> strategy_;
    /// Of the last event that was followed. Its tag is the one to follow.
    FrameRef reference_;
    bool renderModeSet_ = false;

    /// Last, so that its thread has ended before anything else goes.
    PreloadWorker worker_;
};

} // namespace Tollerwyn::Video
