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
    /// Follows the events again, from the next one on, without taking up the work for the last: for when the next is
    /// about to tell where the transport is now.
    void awaitNextEvent();
    void restart(bool tag);
    /// Restarts at a reference that did not come with an event.
    void activate(const FrameRef& reference);

private:
    /// What the transport is doing, and so which strategy fills the ring. Starting lasts until playback has been
    /// submitted, and a render stays in it. A cancel leaves a stopped preload `Idle` and a scrubbing one
    /// `IdleScrubbing`: nothing is submitted then, and nothing selected until a replay or an output that comes on.
    enum class State { Idle, Locating, Starting, Running, IdleScrubbing, Scrubbing };

    /// The state once its strategy is selected: a cancel changes only that.
    static State selected(State state);
    static bool isScrubbing(State state) { return selected(state) == State::Scrubbing; }
    static PreloadStrategy strategyOf(State state);

    // What follows expects the lock held; the public functions take it, and only they.
    /// To the selected state of another way of moving. The same way is left alone, selected or not.
    void moveTo(State target);
    void select();
    void tick();
    void cancel();
    void empty();
    void restartAt(bool tag);
    void resume();
    void submitForReference();

    SampleSlotRing& ring_;
    PreloadStrategySet strategies_;
    PreloadRequestBuilder builder_;

    /// Taken before the worker's lock, and held while a cancel waits. The worker's thread never takes it.
    FLock lock_;
    State state_ = State::Idle;
    /// Of the last event that was followed. Its tag is the one to follow.
    FrameRef reference_;
    bool renderModeSet_ = false;

    /// Last, so that its thread has ended before anything else goes.
    PreloadWorker worker_;
};

} // namespace Tollerwyn::Video
