#pragma once

#include "base/lock.h"
#include "engine/source/output/output_interfaces.h"
#include "morvelt/export_source.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

class OutputWorker;
class PlaybackEngine;

/// Renders frames of the timeline on request, through an output of its own that takes the place of all others from
/// `prepare` to `finish`. It may outlive its engine, and then renders nothing.
class PlaybackRenderControl final : public Implements<IExportVideoSource> {
public:
    explicit PlaybackRenderControl(PlaybackEngine& engine);
    ~PlaybackRenderControl() override;

    void createOutput(IOutputManager& manager, IPlaybackModel& model);
    /// Waits for a call in progress.
    void disconnect();

    void prepare(const MediaTimeRange* range, const ExportVideoDescription* description) override;
    bool read(const MediaTime* time, ITextureSample* target) override;
    void finish(const MediaTime* end) override;

private:
    /// Names the frame of exactly the time that is asked for.
    struct RenderTimeSource final : IFrameProvider {
        FrameRef now(double time) override { return at(time); }
        FrameRef at(double time) override { return {time, time, time, serial, false, true}; }
        bool isRunning() override { return false; }
        bool isActive() override { return false; }
        void addListener(ITimeEventListener*) override {}
        void removeListener(ITimeEventListener*) override {}

        uint64_t serial = 0;
    };

    bool drawInto(ITextureSample& target, double time);

    FLock lock_; ///< Held throughout each call.
    PlaybackEngine* engine_;
    RenderTimeSource timeSource_;
    IPtr<OutputWorker> worker_;
    IPtr<IVideoOutputProperties> output_;
};

} // namespace Tollerwyn::Video
