/*
 * Gives the host one video device object and passes its calls on to two parts, an output manager
 * and a playback. `initialize` makes them and `terminate` drops them; calls that need a missing
 * part answer with a fallback such as False, null or 0. `connect` ties the playback's model and
 * clock to the outputs, and `terminate` cuts these links before the playback goes. The attributes
 * proxy lives as long as the device and reports changed preferences, which end up in the model's
 * time code.
 */
#include "engine/source/playback/video_player.h"

#include "base/log.h"
#include "core/source/common/media_attr.h"
#include "engine/source/module/services/activity_state.h"
#include "engine/source/module/services/service_params.h"
#include "engine/source/output/graphics_provider.h"
#include "engine/source/playback/attributes_proxy.h"
#include "engine/source/playback/playback.h"

#include <cstring>

namespace Tollerwyn::Video {
namespace {

// Shared by `saveState` and `loadState`. With another text here, speeds in states already saved
// would no longer be found.
constexpr char kSpeedKey[] = "Speed";

class VideoPlayer final : public Implements<IVideoDevice, IPlayerControl, IHostedComponent, IDeviceClass, IViewFactory,
                                            IPersistentState, IAttributesHost, IAttributesListener> {
public:
    VideoPlayer(Core::Registry* moduleDomain, ThumbnailRequests thumbnails)
        : domain_(moduleDomain), thumbnails_(std::move(thumbnails))
    {
        attributes_->addListener(this);
    }

    ~VideoPlayer() override
    {
        // The proxy stops calling first, so that a change of the preferences cannot reach a player
        // that is being taken apart.
        attributes_->removeListener(this);
        terminate();
    }

    // IHostedComponent
    Result initialize(IUnknown* hostContext) override;
    Result terminate() override;

    // IPlayerControl and IVideoDevice
    Result addRegistrant(IUnknown* registrant) override
    {
        return ask(playback_, Result::False, [&](IPlayback& playback) {
            playback.addRegistrant(registrant);
            return Result::Ok;
        });
    }
    Result removeRegistrant(IUnknown* registrant) override
    {
        if (playback_)
            playback_->removeRegistrant(registrant);
        return okIf(playback_ != nullptr);
    }
    Result refreshRegistrant(IUnknown* registrant) override
    {
        return okIf(ask(playback_, false, &IPlayback::refreshRegistrant, registrant));
    }
    IPlaylistEdit* createPlaylistEdit() override
    {
        return ask(playback_, IPtr<IPlaylistEdit>(), &IPlayback::createPlaylistEdit).take();
    }
    Result checkGraphics() override { return okIf(ask(graphicsProvider(), false, &IGraphicsProvider::isAvailable)); }
    Result suspend(bool stopClock) override;
    Result resume() override;

    IPlaybackModel* getPlaybackModel() override { return playback_ ? &playback_->getPlaybackModel() : nullptr; }
    // 0.0 stands for a missing model, which is no speed to keep: `saveState` tests `playback_`
    // before it asks.
    double getSpeed() override { return ask(getPlaybackModel(), 0.0, &IPlaybackModel::getSpeed); }
    Result setSpeed(double speed) override
    {
        return ask(getPlaybackModel(), Result::False, &IPlaybackModel::setSpeed, speed);
    }
    PlaybackMode getMode() override { return ask(getPlaybackModel(), PlaybackMode::Normal, &IPlaybackModel::getMode); }
    Result setMode(PlaybackMode mode) override
    {
        return ask(getPlaybackModel(), Result::False, &IPlaybackModel::setMode, mode);
    }
    Result setFrameRate(double framesPerSecond, bool dropFrame) override
    {
        return ask(getPlaybackModel(), Result::False, &IPlaybackModel::setFrameRate, framesPerSecond, dropFrame);
    }

    uint32_t rescanOutputs() override { return ask(outputs_, 0U, &IOutputManager::getOutputCount); }
    IVideoOutputSettings* findOutput(IEmbeddedView* view) override
    {
        return ask(outputs_, IPtr<IVideoOutputSettings>(), &IOutputManager::findOutputByView, view).take();
    }
    IVideoOutputSettings* outputAt(uint32_t index) override
    {
        return ask(outputs_, IPtr<IVideoOutputSettings>(), &IOutputManager::getOutputSettingsAt, index).take();
    }
    Result addOutputObserver(IOutputObserver* observer) override
    {
        return ask(outputs_, Result::Unexpected, &IOutputManager::addObserver, observer);
    }
    Result removeOutputObserver(IOutputObserver* observer) override
    {
        return ask(outputs_, Result::Unexpected, &IOutputManager::removeObserver, observer);
    }
    Result forEachOutput(void* context, OutputVisitor visit) override
    {
        return ask(outputs_, Result::Unexpected, &IOutputManager::forEachOutput, context, visit);
    }
    bool createOutputView(const ViewRequest* request, ViewResult* result) override;
    IHostGraphics* getHostGraphics() override { return outputs_ ? outputs_->getHostGraphicsCached() : nullptr; }
    // The answer type is spelled out because a bare `nullptr` would make `ask` deduce
    // `std::nullptr_t`, which cannot hold a font.
    IHostFont* getFont() override { return ask<IHostFont*>(outputs_, nullptr, &IOutputManager::getFont); }

    // IDeviceClass
    const char* getDeviceName() override { return "Video"; }
    bool deviceReset() override;
    bool deviceRefresh() override;

    // IViewFactory
    Result createView(const char* name, IUnknown* context, IEmbeddedView** view) override;

    // IPersistentState
    Result saveState(IMediaAttributes* state) override;
    Result loadState(IMediaAttributes* state) override;

    // IAttributesHost and IAttributesListener
    bool attachAttributes(IAttributesContainer* container) override { return attributes_->attach(container); }
    void attributesChanged() override;

private:
    /// Passes a call of the host on to a part. Answers `otherwise` if the part is missing, or throws.
    template <class Answer, class Pointer, class Operation, class... Arguments>
    static Answer ask(const Pointer& part, Answer otherwise, Operation operation, Arguments... arguments)
    {
        // `std::invoke` takes a member function pointer as well as a lambda, and `part` may be a
        // smart or a plain pointer. `otherwise` also sets the answer's type, so the operation's
        // result has to convert to it.
        return part ? guarded(otherwise, [&] { return std::invoke(operation, *part, arguments...); }) : otherwise;
    }

    void* findInterface(const Uid& id) override
    {
        // The container interface belongs to the proxy, so the host gets a pointer to that object
        // and not to the player.
        if (id == IAttributesContainer::iid)
            return static_cast<IAttributesContainer*>(attributes_.get());
        return id == IAttributesListener::iid ? nullptr : Implements::findInterface(id);
    }

    IGraphicsProvider* graphicsProvider() const
    {
        return domain_.context() ? domain_.context()->getGraphicsProvider() : nullptr;
    }

    bool connect(IUnknown* hostContext);

    const DomainContextSlot domain_;
    const ThumbnailRequests thumbnails_;
    const IPtr<AttributesProxy> attributes_ = makeObject<AttributesProxy>();
    // Also the mark of an initialised player: `initialize` refuses when it is set, and `terminate`
    // does nothing when it is empty.
    IPtr<IHostAccess> host_;
    std::unique_ptr<IOutputManager> outputs_;
    // Built with a plain pointer to the output manager, so it must go first. Declared after
    // `outputs_`, it is also destroyed before it.
    std::unique_ptr<IPlayback> playback_;
    // Whether the last `suspend` found the activity state active and switched it off; `resume`
    // switches it on only in that case.
    bool wasActive_ = false;
};

Result VideoPlayer::initialize(IUnknown* hostContext)
{
    if (host_)
        return Result::False;
    if (guarded(false, [&] { return connect(hostContext); }))
        return Result::Ok;
    // `connect` may have stopped at any step. `terminate` copes with parts that were not made yet.
    terminate();
    return Result::False;
}

bool VideoPlayer::connect(IUnknown* hostContext)
{
    // Set first, because `terminate` cleans up a half-finished connection only when `host_` is
    // there.
    host_ = makeHostAccess(hostContext);
    if (auto logger = queryHost<ILogTarget>(host_.get()))
        LogSink::setLogger(std::move(logger));
    IGraphicsProvider* graphics = graphicsProvider();
    if (!graphics || !graphics->attachHost(host_))
        return false;

    outputs_ = ServiceParams::kOutputManager.make(domain_.context(), domain_);
    playback_ = ServiceParams::kPlayback.make(domain_.context(), {domain_, outputs_.get(), host_.get()});
    if (!playback_)
        return false;
    // The links back from the outputs can be made only once the playback exists. The providers are
    // created last, when the model and the frame provider are both in place.
    outputs_->setPlaybackModel(IPtr(&playback_->getPlaybackModel()));
    outputs_->setFrameProvider(&playback_->getClockCore());
    outputs_->createOutputProviders();
    return true;
}

Result VideoPlayer::terminate()
{
    if (!host_)
        return Result::Ok;
    if (outputs_) {
        // Guarded, so that an exception in the shutdown does not keep the steps below from
        // running.
        guarded([&] { outputs_->shutdown(); });
        outputs_->setPlaybackModel(nullptr);
        // The frame provider is a plain pointer into the playback, so it must be cleared before
        // the playback is destroyed.
        outputs_->setFrameProvider(nullptr);
    }
    playback_.reset();
    outputs_.reset();
    if (IGraphicsProvider* graphics = graphicsProvider())
        graphics->detachHost(host_.get());
    LogSink::setLogger(nullptr);
    host_.reset();
    return Result::Ok;
}

Result VideoPlayer::suspend(bool stopClock)
{
    return guarded(Result::Failed, [&] {
        if (playback_ && stopClock)
            playback_->stopClock();
        ActivityState* activity = ActivityState::instance();
        wasActive_ = activity && activity->isActive();
        if (wasActive_)
            activity->deactivate();
        if (thumbnails_.cancelPending)
            thumbnails_.cancelPending();
        return Result::Ok;
    });
}

// Brings back the activity state but not the clock: one that `suspend` stopped stays stopped here.
Result VideoPlayer::resume()
{
    return guarded(Result::Failed, [&] {
        if (ActivityState* activity = ActivityState::instance(); activity && wasActive_)
            activity->activate();
        return Result::Ok;
    });
}

bool VideoPlayer::createOutputView(const ViewRequest* request, ViewResult* result)
{
    if (!result)
        return false;
    if (!outputs_ || !request) {
        // A missing manager outweighs a missing request: with both absent the reason is
        // Unexpected.
        result->result = outputs_ ? Result::InvalidArgument : Result::Unexpected;
        return false;
    }
    return guarded(false, [&] { return outputs_->createView(*request, result); });
}

bool VideoPlayer::deviceReset()
{
    guarded([&] {
        if (thumbnails_.cancelPending)
            thumbnails_.cancelPending();
        // Cleared after the cancellation, as requests still queued could fill the cache again.
        if (playback_ && thumbnails_.clearMemoryCache)
            thumbnails_.clearMemoryCache();
    });
    return deviceRefresh();
}

bool VideoPlayer::deviceRefresh()
{
    // `connect` sets `outputs_` before `playback_`, and `terminate` drops it after, so testing the
    // playback is enough.
    if (playback_)
        guarded([&] { outputs_->notifyOutputsChanged(); });
    return true;
}

Result VideoPlayer::createView(const char* name, IUnknown*, IEmbeddedView** view)
{
    if (!name || !view || std::strcmp(name, kVideoViewName) != 0)
        return Result::NotImplemented;
    *view = ask(outputs_, IPtr<IEmbeddedView>(), &IOutputManager::createDefaultView).take();
    return *view ? Result::Ok : Result::NotImplemented;
}

Result VideoPlayer::saveState(IMediaAttributes* state)
{
    if (playback_)
        MediaAttr::write(state, kSpeedKey, getSpeed());
    return okIf(playback_ != nullptr);
}

Result VideoPlayer::loadState(IMediaAttributes* state)
{
    // A state that another program wrote may hold a whole speed.
    AttributeValue speed;
    // An integer 2 becomes 2.0. If the key is absent, the current speed stays, and the method
    // still answers Ok when there is a playback.
    if (state && state->get(kSpeedKey, &speed) == Result::Ok)
        setSpeed(speed.kind() == AttributeValue::kInteger ? static_cast<double>(speed.asInteger()) : speed.asDouble());
    return okIf(playback_ != nullptr);
}

void VideoPlayer::attributesChanged()
{
    IMediaAttributes* preferences = attributes_->getAttributes();
    // The proxy may report before `initialize`, when there is nothing yet to receive the time
    // code.
    if (!playback_ || !preferences)
        return;
    PointF position;
    bool shown = false;
    MediaAttr::read(preferences, "TimeCodeXPosition", position.x);
    MediaAttr::read(preferences, "TimeCodeYPosition", position.y);
    MediaAttr::read(preferences, "ShowTimeCode", shown);
    playback_->getPlaybackModel().setTimeCode(shown, &position);
}

} // namespace

IPtr<IHostedComponent> createVideoPlayer(Core::Registry* moduleDomain, ThumbnailRequests thumbnails)
{
    return makeObject<VideoPlayer>(moduleDomain, std::move(thumbnails));
}

} // namespace Tollerwyn::Video
