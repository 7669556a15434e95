/*
 * Draws single frames of the timeline into textures that the caller hands in. prepare sets the
 * format and starts a render on the engine, whose serial then goes into each frame reference of
 * the time source; read has the engine decode one time and draws it while the pipeline is held;
 * finish ends the render. The control's lock is taken before the engine is called, and with a null
 * engine pointer these three calls do nothing.
 */
#include "engine/source/playback/playback_render_control.h"

#include "core/source/common/pixel_format_table.h"
#include "engine/source/output/output_worker.h"
#include "engine/source/output/video_output.h"
#include "engine/source/playback/playback_engine.h"
#include "engine/source/playback/time_snapping.h"
#include "sample/source/video/plane_lock.h"

namespace Tollerwyn::Video {
namespace {

// The cast keeps the fraction: 1001 at scale 30000 gives about 0.0334 before the step is added,
// where integer division would give 0. Callers must refuse a scale of zero first.
double secondsOf(int64_t value, int32_t scale)
{
    return static_cast<double>(value) / scale + kSnapStep;
}

} // namespace

PlaybackRenderControl::PlaybackRenderControl(PlaybackEngine& engine) : engine_(&engine) {}

PlaybackRenderControl::~PlaybackRenderControl() = default;

void PlaybackRenderControl::createOutput(IOutputManager& manager, IPlaybackModel& model)
{
    worker_ = makeObject<OutputWorker>();
    worker_->setSampleSource(&timeSource_);
    worker_->setRenderer(VideoFrameRenderer::create(manager.getHostGraphics(), manager.getFont(), &model));
    const auto output = makeObject<VideoOutput>(worker_.get(), OutputKind::Render, kRenderOutputId);
    output_ = output;
    manager.addOutput(output.get());
}

void PlaybackRenderControl::disconnect()
{
    const FGuard guard(lock_);
    // From here on the other calls return early, before they touch the worker and the output
    // released below.
    engine_ = nullptr;
    if (worker_)
        worker_->disconnect();
    output_.reset();
    worker_.reset();
}

void PlaybackRenderControl::prepare(const MediaTimeRange* range, const ExportVideoDescription* description)
{
    const FGuard guard(lock_);
    if (!engine_ || !range || range->scale <= 0 || !description)
        return;
    guarded([&] {
        worker_->setFormat(pixelFormatCodeForRow(description->row), description->size);
        // The time source puts this serial into its references, so they name frames of this
        // render.
        timeSource_.serial = engine_->beginRendering(*output_, secondsOf(range->start, range->scale));
    });
}

bool PlaybackRenderControl::read(const MediaTime* time, ITextureSample* target)
{
    const FGuard guard(lock_);
    if (!engine_ || !time || time->scale <= 0 || !target)
        return false;
    const double seconds = secondsOf(time->value, time->scale);
    return guarded(false, [&] { return engine_->renderTick(seconds, [&] { return drawInto(*target, seconds); }); });
}

void PlaybackRenderControl::finish(const MediaTime*)
{
    const FGuard guard(lock_);
    if (engine_)
        guarded([&] { engine_->endRendering(*output_); });
}

bool PlaybackRenderControl::drawInto(ITextureSample& target, double time)
{
    std::optional<DrawRequest> request = worker_->renderFrameAt(time, FrameLookup::Position, OutputOffset::Ignore);
    // A disabled output gets no frames, and would repeat its last picture.
    if (!request || !output_->isEnabled())
        return false;

    const auto image = query<IPlaneImage>(target.lockTexture());
    // Unless the target is unlocked, which tells it that it was written, only the lock's reference is given back.
    auto lockReference = adopt(&target);
    if (!image)
        return false;
    PlaneLock planes(*image, Graphics::PlaneAccess::Write);
    // The planes are unlocked explicitly, so that a failed unlock counts as a failed frame.
    if (!planes || !worker_->drawAndCopy(*request, planes.planes()) || !planes.unlock())
        return false;
    // take() empties the holder, so that it does not give the reference back a second time.
    lockReference.take()->unlockTexture();
    return true;
}

} // namespace Tollerwyn::Video
