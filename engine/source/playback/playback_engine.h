#pragma once

#include "engine/source/module/services/activity_state.h"
#include "engine/source/module/services/service_params.h"
#include "engine/source/playback/playback.h"
#include "engine/source/playback/playback_preload.h"
#include "engine/source/playback/sample_slot_reader.h"
#include "engine/source/playback/video_clock.h"

namespace Tollerwyn::Video {

class PlaybackRenderControl;

/// Makes the pipeline from the clock to the textures, and keeps it in step with the outputs and the settings.
///
/// Lock order: the render control's, the output manager's, the engine's; then either the texture manager's, or the
/// clock's, the preload's and its worker's; last the reader's and the ring's. So no output is enabled or disabled under
/// the engine's lock.
class PlaybackEngine final : public IPlayback, IOutputManagerWatcher, IActivityListener, IPlaybackModelListener {
public:
    /// Null if the host has no transport, or a part cannot be made.
    static std::unique_ptr<IPlayback> create(const PlaybackArguments& arguments);

    PlaybackEngine(IOutputManager& outputManager, std::unique_ptr<IVideoClock> clock,
                   std::unique_ptr<IVideoTextureManager> textures);
    ~PlaybackEngine() override;

    IPlaybackModel& getPlaybackModel() override { return *model_; }
    IFrameProvider& getClockCore() override { return clock_->getCore(); }
    void addRegistrant(IUnknown* registrant) override { playlist_.addSource(registrant); }
    void removeRegistrant(IUnknown* registrant) override { playlist_.removeSource(registrant); }
    bool refreshRegistrant(IUnknown* registrant) override;
    IPtr<IPlaylistEdit> createPlaylistEdit() override;
    void stopClock() override { clock_->stop(); }

    /// Makes the change while the preload is quiet. False, without making it, while frames are rendered on request.
    bool editPlaylist(const std::function<void(PlaylistModel&)>& change);

    /// Lets `output` take the place of the enabled outputs, and the caller that of the clock. Answers the serial that
    /// its frames are to be asked for with.
    uint64_t beginRendering(IVideoOutputProperties& output, double time);
    /// Has the frame of that time decoded, and keeps the pipeline as it is while `draw` runs. Answers what that does,
    /// and false outside a render.
    bool renderTick(double time, const std::function<bool()>& draw);
    void endRendering(IVideoOutputProperties& output);

private:
    using Outputs = std::vector<IPtr<IVideoOutputProperties>>;

    bool initialize(const PlaybackArguments& arguments);

    void outputEnabled(IVideoOutputLink& output, size_t enabledCount) override;
    void outputDisabled(IVideoOutputLink& output, size_t enabledCount) override;
    void outputAdded(uint64_t id, IVideoOutputLink& output) override;
    void outputRemoved(uint64_t id, IVideoOutputLink& output) override;
    void outputsChanged() override { clock_->refresh(); }
    void outputOffsetChanged(IVideoOutputProperties& output) override;

    void activated() override;
    void deactivated() override;

    void modeChanged(PlaybackMode mode) override;
    void frameRateChanged(double framesPerSecond, bool dropFrame) override;
    void speedChanged(double speed) override { clock_->setRate(speed); }
    void colorDescriptionChanged(const ColorCodes* codes) override;

    /// Makes a change after which no decoded frame and no texture may be used again.
    void reconfigure(const std::function<void()>& change);
    void attachSampleSource();
    void refreshOutputs();
    Outputs activeOutputs();

    IOutputManager& outputManager_;
    const IPtr<ActivityState> activity_{ActivityState::instance()};

    // Each of these uses only those before it.
    const std::unique_ptr<IVideoClock> clock_;
    PlaylistModel playlist_;
    SampleSlotRing ring_;
    /// A new serial has every output draw its still again, now with the frame that came late.
    SampleSlotReader reader_{ring_, [this] { clock_->refresh(); }};
    PlaybackPreload preload_{playlist_, ring_, clock_->getCore(), reader_};
    const std::unique_ptr<IVideoTextureManager> textures_;
    IPtr<PlaybackRenderControl> renderControl_;
    IPtr<IPlaybackModel> model_;

    FLock lock_; ///< Also held throughout a reconfiguration.
    Outputs activeOutputs_;
    /// Those that were active before the render on request.
    Outputs suspendedOutputs_;
    /// Set during a render on request.
    std::optional<uint64_t> renderSerial_;
};

} // namespace Tollerwyn::Video
