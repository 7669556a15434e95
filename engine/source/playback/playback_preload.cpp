#include "engine/source/playback/playback_preload.h"

namespace Tollerwyn::Video {

using Running = PreloadWorker::Running;
using Repeat = PreloadWorker::Repeat;

PlaybackPreload::State PlaybackPreload::selected(State state)
{
    return state == State::Idle ? State::Locating : state == State::IdleScrubbing ? State::Scrubbing : state;
}

PreloadStrategy PlaybackPreload::strategyOf(State state)
{
    return selected(state) == State::Locating    ? PreloadStrategy::Locating
           : selected(state) == State::Scrubbing ? PreloadStrategy::Scrubbing
                                                 : PreloadStrategy::Playback;
}

PlaybackPreload::PlaybackPreload(PlaylistModel& playlist, SampleSlotRing& ring, IFrameProvider& clock,
                                 IPreloadObserver& observer)
    : ring_(ring), builder_(playlist, ring),
      worker_([this](PreloadTask& task) { return builder_.run(task); }, observer, clock)
{}

void PlaybackPreload::onTimeEvent(const TimeEvent& event)
{
    const FGuard guard(lock_);
    if (event.state.tag != reference_.tag)
        return;
    reference_ = event.state;
    // A start stays at the place of the stop, whose frames are still coming: often it follows the locate at once.
    if (event.type == TimeEventType::Start) {
        strategies_.setReference(reference_);
        return;
    }
    const bool isTick = event.type == TimeEventType::FirstTick || event.type == TimeEventType::Tick;
    if (isTick && selected(state_) == State::Locating)
        moveTo(State::Starting);
    else if (!reference_.running && !isScrubbing(state_))
        moveTo(State::Locating);
    tick();
}

void PlaybackPreload::outputEnabled(IVideoOutputLink&, size_t enabledCount)
{
    const FGuard guard(lock_);
    if (enabledCount == 1)
        select();
}

void PlaybackPreload::outputDisabled(IVideoOutputLink&, size_t enabledCount)
{
    const FGuard guard(lock_);
    if (enabledCount == 0)
        cancel();
}

void PlaybackPreload::setMode(PlaybackMode mode)
{
    const FGuard guard(lock_);
    if (mode == PlaybackMode::Scrubbing) {
        moveTo(State::Scrubbing);
    } else if (mode == PlaybackMode::RenderOnRequest) {
        if (!renderModeSet_ && !reference_.tag) {
            renderModeSet_ = true;
            moveTo(State::Locating);
            restartAt(true);
        }
    } else if (mode == PlaybackMode::Normal) {
        const bool wasRenderMode = std::exchange(renderModeSet_, false);
        if (wasRenderMode || !reference_.tag) {
            moveTo(State::Locating);
            wasRenderMode ? restartAt(false) : resume();
        }
    }
}

void PlaybackPreload::reset()
{
    const FGuard guard(lock_);
    empty();
}

void PlaybackPreload::replay(bool tag)
{
    const FGuard guard(lock_);
    reference_.tag = tag;
    resume();
}

void PlaybackPreload::replay()
{
    const FGuard guard(lock_);
    resume();
}

void PlaybackPreload::awaitNextEvent()
{
    const FGuard guard(lock_);
    select();
}

void PlaybackPreload::restart(bool tag)
{
    const FGuard guard(lock_);
    restartAt(tag);
}

void PlaybackPreload::activate(const FrameRef& reference)
{
    const FGuard guard(lock_);
    reference_ = reference;
    restartAt(reference.tag);
    tick();
}

void PlaybackPreload::moveTo(State target)
{
    const State was = state_;
    if (selected(was) == target)
        return;
    // Play's first requests bring what the stop has asked for, and replace it in one step, so that no output that
    // waits for one of those frames sees it given up meanwhile.
    if (selected(was) == was && !isScrubbing(was) && !(was == State::Locating && target == State::Starting)) {
        // The running task brings frames around the playhead, which the next strategy probably wants.
        worker_.cancel(Running::Leave);
        if (was != State::Locating)
            ring_.resyncRead();
    }
    state_ = target;
    ring_.setWindowSize(strategies_.plan(strategyOf(target)).windowSize);
}

void PlaybackPreload::select()
{
    if (selected(state_) == state_)
        return;
    state_ = selected(state_);
    ring_.setWindowSize(strategies_.plan(strategyOf(state_)).windowSize);
}

void PlaybackPreload::tick()
{
    strategies_.setReference(reference_);
    if (state_ == State::Running || selected(state_) != state_)
        return;
    if (state_ == State::Starting && !reference_.tag) {
        // From here on the worker follows the transport by itself.
        worker_.submit(strategies_.plan(PreloadStrategy::Playback).requests, Repeat::LastRequest);
        state_ = State::Running;
    } else {
        submitForReference();
    }
}

void PlaybackPreload::cancel()
{
    // The task may be in the middle of a long decode. It is stopped, and what it still commits is refused by the ring.
    worker_.cancel(Running::Drop);
    state_ = isScrubbing(state_) ? State::IdleScrubbing : State::Idle;
}

void PlaybackPreload::empty()
{
    cancel();
    ring_.flush();
}

void PlaybackPreload::restartAt(bool tag)
{
    empty();
    reference_.tag = tag;
    resume();
}

void PlaybackPreload::resume()
{
    if (reference_.running && selected(state_) == State::Locating)
        moveTo(State::Starting);
    else
        select();
    // Without a reference time, a running transport is between a locate and its next tick.
    if (!reference_.running || reference_.referenceTime != 0.0)
        tick();
}

void PlaybackPreload::submitForReference()
{
    // A task that brings the frame is left to finish. So is the frame of a place before: while locates come faster
    // than decodes, as in a drag, stopping it would leave the picture frozen until the drag ends. Any other was asked
    // for another place, and would only keep the new one waiting. What is queued was asked for another place too, and
    // would push the frame out of the window before the outputs read it; the new plan finds the frame in the ring.
    worker_.relocate(strategies_.plan(strategyOf(state_)).requests, reference_.secondPosition);
}

} // namespace Tollerwyn::Video
