#include "engine/source/playback/playback_engine.h"

#include "base/pointer_array.h"
#include "base/weak_reference.h"
#include "engine/source/module/services/host_access.h"
#include "engine/source/playback/playback_render_control.h"
#include "engine/source/playback/playlist_edit.h"

#include <cfloat>

namespace Tollerwyn::Video {
namespace {

/// Stands in for the reader, and never has a picture.
class StaticSampleSource final : public IFrameSource {
public:
    explicit StaticSampleSource(bool found) : found_(found) {}

    // Ignores its arguments and holds nothing but a constant flag, so the two instances below can
    // be shared by several engines.
    SourceFrame read(const FrameRef&, uint32_t, std::span<const double>) override
    {
        return {found_, nullptr, kTimingOfNoTime};
    }

private:
    const bool found_;
};

/// For an empty playlist: the outputs go black.
StaticSampleSource foundSource(true);
/// For the time of a reconfiguration: the outputs keep their pictures.
StaticSampleSource emptySource(false);

double delayOf(IVideoOutputProperties& output)
{
    // Both are in milliseconds: an offset of 40 and an extra delay of 10 give 0.05 seconds.
    return (output.getMilliSecondOffset() + output.getExtraDelay()) * 0.001;
}

FrameRef renderReference(double time, uint64_t serial)
{
    // Both positions take the same time. The ticks of one render share the serial that
    // beginRendering drew, and differ by their time alone.
    return {.position = time, .secondPosition = time, .serial = serial, .running = true, .tag = true};
}

} // namespace

// Null if a needed service is absent or cannot be made, or if initialize fails. In the last case
// the engine is destroyed here, so the destructor must cope with one that is only half set up.
std::unique_ptr<IPlayback> PlaybackEngine::create(const PlaybackArguments& arguments)
{
    const DomainContext* domain = arguments.domain.context();
    const auto transport = queryHost<IHostTransport>(arguments.host);
    if (!transport || !arguments.outputManager || !ActivityState::instance())
        return nullptr;
    auto clock = ServiceParams::kVideoClock.make(domain, transport.get());
    auto textures = ServiceParams::kTextureManager.make(domain, false);
    if (!clock || !textures)
        return nullptr;
    auto engine = std::make_unique<PlaybackEngine>(*arguments.outputManager, std::move(clock), std::move(textures));
    return engine->initialize(arguments) ? std::move(engine) : nullptr;
}

PlaybackEngine::PlaybackEngine(IOutputManager& outputManager, std::unique_ptr<IVideoClock> clock,
                               std::unique_ptr<IVideoTextureManager> textures)
    : outputManager_(outputManager), clock_(std::move(clock)), textures_(std::move(textures)),
      renderControl_(makeObject<PlaybackRenderControl>(*this))
{}

bool PlaybackEngine::initialize(const PlaybackArguments& arguments)
{
    model_ = ServiceParams::kPlaybackModel.make(arguments.domain.context(), {textures_.get(), renderControl_.get()});
    if (!model_)
        return false;
    // The model is not listened to yet, so its present rate is fetched here; frameRateChanged
    // brings the later ones.
    textures_->setRate(model_->getFrameRate());
    preload_.setFrameRate(model_->getFrameRate());
    attachSampleSource();

    outputManager_.addListener(&playlist_);
    outputManager_.addListener(&preload_);
    outputManager_.setWatcher(this);
    model_->addListener(this);
    activity_->addListener(this);
    getClockCore().addListener(&preload_);
    getClockCore().addListener(activity_.get());
    renderControl_->createOutput(outputManager_, *model_);
    return true;
}

PlaybackEngine::~PlaybackEngine()
{
    WeakRegistry::objectDied(this);
    renderControl_->disconnect();
    activity_->removeListener(this);
    // The activity state outlives us, and must not go on thinking that we play or scrub.
    if (getClockCore().isActive())
        clock_->setActive(false);
    getClockCore().removeListener(&preload_);
    getClockCore().removeListener(activity_.get());
    // Null if initialize could not make the model.
    if (model_) {
        model_->removeListener(this);
        if (model_->getMode() == PlaybackMode::Scrubbing)
            activity_->setPlaybackBusy(false);
    }
    outputManager_.setWatcher(nullptr);
    // The playlist and the preload are members registered by address, so they must be off the list
    // before they are destroyed.
    outputManager_.removeListener(&playlist_);
    outputManager_.removeListener(&preload_);
}

bool PlaybackEngine::refreshRegistrant(IUnknown* registrant)
{
    return editPlaylist([registrant](PlaylistModel& playlist) { playlist.refreshSource(registrant); });
}

IPtr<IPlaylistEdit> PlaybackEngine::createPlaylistEdit()
{
    return Video::createPlaylistEdit(*this);
}

// Refuses during a render, and then the change is not called.
bool PlaybackEngine::editPlaylist(const std::function<void(PlaylistModel&)>& change)
{
    {
        const FGuard guard(lock_);
        if (renderSerial_)
            return false;
        reconfigure([&] { change(playlist_); });
    }
    // Comes after the inner scope, so that this function's hold on the lock is gone when the
    // outputs are called.
    refreshOutputs();
    return true;
}

uint64_t PlaybackEngine::beginRendering(IVideoOutputProperties& output, double time)
{
    for (const auto& active : activeOutputs()) {
        if (active.get() == &output)
            continue;
        {
            // Noted before it is disabled, so that endRendering can enable it again. The lock
            // covers only the list, not the call to the output, which may come back through
            // outputDisabled.
            const FGuard guard(lock_);
            suspendedOutputs_.push_back(active);
        }
        active->trySetEnabled(false);
    }
    output.trySetEnabled(true);

    const FGuard guard(lock_);
    clock_->stop();
    renderSerial_ = clock_->nextSerial();
    // The loop above may have brought the enabled outputs down to zero, at which outputDisabled
    // stops the reader.
    reader_.setOutputsStopped(false);
    preload_.activate(renderReference(time, *renderSerial_));
    return *renderSerial_;
}

bool PlaybackEngine::renderTick(double time, const std::function<bool()>& draw)
{
    // The event and the drawing share one hold of the lock, so no reconfiguration from another
    // thread comes between them.
    const FGuard guard(lock_);
    if (!renderSerial_)
        return false;
    preload_.onTimeEvent({TimeEventType::Tick, renderReference(time, *renderSerial_)});
    return draw();
}

void PlaybackEngine::endRendering(IVideoOutputProperties& output)
{
    std::unique_lock guard(lock_);
    // Taking the serial out makes a second call do nothing. It must precede the enabling below,
    // because reconfigure replays as for a render while the serial is set.
    if (!std::exchange(renderSerial_, std::nullopt))
        return;
    const Outputs suspended = std::exchange(suspendedOutputs_, {});
    guard.unlock();

    output.trySetEnabled(false);
    for (const auto& waiting : suspended)
        waiting->trySetEnabled(true);
    preload_.restart(false);
    clock_->stop();
    clock_->refresh();
}

void PlaybackEngine::outputEnabled(IVideoOutputLink& output, size_t enabledCount)
{
    if (const auto properties = query<IVideoOutputProperties>(&output)) {
        const FGuard guard(lock_);
        // Listed first, since outputOffsetChanged works out the delay range from this list.
        activeOutputs_.push_back(properties);
        outputOffsetChanged(*properties);
    }
    // Video may be active already: resumed without outputs, left so by an earlier player, or kept by another.
    if (enabledCount == 1)
        activity_->beginShowing(*this);
}

void PlaybackEngine::outputDisabled(IVideoOutputLink& output, size_t enabledCount)
{
    if (const auto properties = query<IVideoOutputProperties>(&output)) {
        const FGuard guard(lock_);
        removeValue(activeOutputs_, properties);
        // If that was the last output, the list is empty and the old delay range stays.
        outputOffsetChanged(*properties);
    }
    if (enabledCount == 0) {
        // A render on request, or a second player that closes its view, must not freeze the views of the others.
        activity_->endShowing(*this);
        reader_.setOutputsStopped(true);
    } else {
        // One of the others may have been waiting for its still.
        clock_->refresh();
    }
}

void PlaybackEngine::outputAdded(uint64_t id, IVideoOutputLink& output)
{
    const auto host = query<IVideoOutputSinkHost>(&output);
    if (const IPtr<IOutputSink> sink = host ? host->getSink() : nullptr)
        sink->setTextureStream(textures_->attachStream(kTimelineSourceId, id, sink.get()));
}

void PlaybackEngine::outputRemoved(uint64_t id, IVideoOutputLink& output)
{
    textures_->removeStreams(id);
    const auto host = query<IVideoOutputSinkHost>(&output);
    if (const IPtr<IOutputSink> sink = host ? host->getSink() : nullptr)
        sink->setTextureStream(nullptr);
    const auto properties = query<IVideoOutputProperties>(&output);
    const FGuard guard(lock_);
    // Otherwise the end of a render would enable an output that has been removed.
    std::erase(suspendedOutputs_, properties);
}

void PlaybackEngine::outputOffsetChanged(IVideoOutputProperties& output)
{
    const FGuard guard(lock_);
    if (activeOutputs_.empty())
        return;
    // Starts inverted, so that the first output sets both ends. Delays of 0.02 and -0.005 seconds
    // give a range from -0.005 to 0.02.
    DelayRange delays{DBL_MAX, -DBL_MAX};
    for (const auto& active : activeOutputs_) {
        const double delay = delayOf(*active);
        delays = {std::min(delays.smallest, delay), std::max(delays.largest, delay)};
    }
    reconfigure([&] {
        textures_->setOutputDelays(delays.smallest, delays.largest, output.getId(), delayOf(output));
        preload_.setOutputDelayRange(delays);
    });
}

void PlaybackEngine::activated()
{
    const FGuard guard(lock_);
    // A change told on another thread may reach us after a later one.
    if (!activity_->isActiveFor(*this))
        return;
    if (!activeOutputs_.empty())
        reader_.setOutputsStopped(false);
    if (getClockCore().isActive() || renderSerial_) {
        preload_.replay();
        return;
    }
    // The clock tells where the transport is now. The preload's last place is where it was when video was last
    // active: the decode of a still there would be left to finish, and keep the one under the playhead waiting.
    preload_.awaitNextEvent();
    clock_->setActive(true);
}

void PlaybackEngine::deactivated()
{
    const FGuard guard(lock_);
    // As in activated, a call that arrives late is dropped if video is active again.
    if (activity_->isActiveFor(*this))
        return;
    // A render goes on, and must not be given stale pictures.
    if (!renderSerial_)
        reader_.setOutputsStopped(true);
    clock_->setActive(false);
}

void PlaybackEngine::modeChanged(PlaybackMode mode)
{
    // Any other mode clears the mark, and the destructor clears it for an engine that dies while
    // scrubbing.
    activity_->setPlaybackBusy(mode == PlaybackMode::Scrubbing);
    preload_.setMode(mode);
    if (mode != PlaybackMode::RenderOnRequest)
        clock_->refresh();
}

void PlaybackEngine::frameRateChanged(double framesPerSecond, bool)
{
    // Both take the new rate inside one reconfiguration, so the timeline source does not lead to
    // the reader while they disagree.
    reconfigure([&] {
        textures_->setRate(framesPerSecond);
        preload_.setFrameRate(framesPerSecond);
    });
    refreshOutputs();
}

void PlaybackEngine::colorDescriptionChanged(const ColorCodes* codes)
{
    reconfigure([&] { playlist_.setColorDescription(codes); });
    refreshOutputs();
}

void PlaybackEngine::reconfigure(const std::function<void()>& change)
{
    const FGuard guard(lock_);
    // Swapped first, so that outputs asking during the change keep their pictures. The real source
    // returns last and is chosen anew, because the change may have filled or emptied the playlist.
    textures_->setSource(kTimelineSourceId, &emptySource, false);
    preload_.reset();
    change();
    // A time event may have set the preload going again halfway through the change.
    preload_.reset();
    // Otherwise the preload stays reset, as nothing is being shown.
    if (activity_->isActive() || renderSerial_)
        preload_.replay(renderSerial_.has_value());
    attachSampleSource();
}

void PlaybackEngine::attachSampleSource()
{
    // The cast gives both branches of the conditional one pointer type.
    textures_->setSource(kTimelineSourceId, playlist_.isEmpty() ? static_cast<IFrameSource*>(&foundSource) : &reader_,
                         true);
}

void PlaybackEngine::refreshOutputs()
{
    clock_->refresh();
    for (const auto& output : activeOutputs())
        output->requestRedraw();
}

PlaybackEngine::Outputs PlaybackEngine::activeOutputs()
{
    // Returns a copy, so that callers can loop without the lock while enabling or disabling an
    // output alters the list.
    const FGuard guard(lock_);
    return activeOutputs_;
}

} // namespace Tollerwyn::Video
