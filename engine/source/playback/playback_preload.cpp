#include "engine/source/playback/playback_preload.h"

namespace Tollerwyn::Video {

using Running = PreloadWorker::Running;
using Repeat = PreloadWorker::Repeat;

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
    const bool isTick = event.type == TimeEventType::FirstTick || event.type == TimeEventType::Tick;
    if (isTick && mode_ == Mode::Stopped)
        setState(Mode::Starting);
    else if (!reference_.running && mode_ != Mode::Scrubbing)
        setState(Mode::Stopped);
    tick();
}

void PlaybackPreload::outputEnabled(IVideoOutputLink&, size_t enabledCount)
{
    const FGuard guard(lock_);
    if (enabledCount == 1)
        enter();
}

void PlaybackPreload::outputDisabled(IVideoOutputLink&, size_t enabledCount)
{
    const FGuard guard(lock_);
    if (enabledCount == 0)
        onReset();
}

void PlaybackPreload::setMode(PlaybackMode mode)
{
    const FGuard guard(lock_);
    if (mode == PlaybackMode::Scrubbing) {
        setState(Mode::Scrubbing);
    } else if (mode == PlaybackMode::RenderOnRequest) {
        if (!renderModeSet_ && !reference_.tag) {
            renderModeSet_ = true;
            setState(Mode::Stopped);
            restart(true);
        }
    } else if (mode == PlaybackMode::Normal) {
        const bool wasRenderMode = std::exchange(renderModeSet_, false);
        if (wasRenderMode || !reference_.tag) {
            setState(Mode::Stopped);
            wasRenderMode ? restart(false) : resume();
        }
    }
}

void PlaybackPreload::reset()
{
    const FGuard guard(lock_);
    onReset();
    ring_.flush();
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

void PlaybackPreload::restart(bool tag)
{
    const FGuard guard(lock_);
    reset();
    replay(tag);
}

void PlaybackPreload::activate(const FrameRef& reference)
{
    const FGuard guard(lock_);
    reference_ = reference;
    restart(reference.tag);
    tick();
}

void PlaybackPreload::resume()
{
    if (reference_.running && mode_ == Mode::Stopped)
        setState(Mode::Starting);
    else
        enter();
    // Without a reference time, a running transport is between a locate and its next tick.
    if (!reference_.running || reference_.referenceTime != 0.0)
        tick();
}

void PlaybackPreload::setState(Mode mode)
{
    if (mode == mode_)
        return;
    exit();
    mode_ = mode;
    enter();
}

void PlaybackPreload::enter()
{
    if (strategy_ || mode_ == Mode::Running)
        return;
    strategy_ = mode_ == Mode::Stopped    ? PreloadStrategy::Locating
                : mode_ == Mode::Starting ? PreloadStrategy::Playback
                                          : PreloadStrategy::Scrubbing;
    ring_.setWindowSize(strategies_.plan(*strategy_).windowSize);
}

void PlaybackPreload::exit()
{
    if (!std::exchange(strategy_, std::nullopt) || mode_ == Mode::Scrubbing)
        return;
    // The running task brings frames around the playhead, which the next strategy probably wants.
    worker_.cancel(Running::Leave);
    if (mode_ != Mode::Stopped)
        ring_.resyncRead();
}

void PlaybackPreload::tick()
{
    strategies_.setReference(reference_);
    if (mode_ == Mode::Running || !strategy_)
        return;
    if (mode_ == Mode::Starting && !reference_.tag) {
        // From here on the worker follows the transport by itself.
        worker_.submit(strategies_.plan(*strategy_).requests, Repeat::LastRequest);
        mode_ = Mode::Running;
    } else {
        submitForReference();
    }
}

void PlaybackPreload::onReset()
{
    // The task may be in the middle of a long decode. It is stopped, and what it still commits is refused by the ring.
    worker_.cancel(Running::Stop);
    strategy_.reset();
    if (mode_ != Mode::Scrubbing)
        mode_ = Mode::Stopped;
}

void PlaybackPreload::submitForReference()
{
    // A task that brings the frame is left to finish; any other was asked for another place, and would only keep the
    // new one waiting. What is queued was asked for another place too, and would push the frame out of the window
    // before the outputs read it; the new plan finds the frame in the ring instead.
    worker_.cancel(worker_.covers(reference_.secondPosition) ? Running::Leave : Running::Stop);
    worker_.submit(strategies_.plan(*strategy_).requests, Repeat::Never);
}

} // namespace Tollerwyn::Video
