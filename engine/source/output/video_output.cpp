/*
 * Connects an output to the sink that shows its pictures. Changes to the output's settings reach
 * the sink through the hooks that the base class calls, and a newly set sink is fed all current
 * values at once. Each call takes its own reference under the sink lock and uses it after the
 * lock, so a sink replaced meanwhile lives until the call is done.
 */
#include "engine/source/output/video_output.h"

#include "engine/source/output/video_frame_renderer.h"

namespace Tollerwyn::Video {

namespace {

class RendererHandle final : public Implements<IRendererHandle> {
public:
    explicit RendererHandle(IPtr<VideoFrameRenderer> renderer) : renderer_(std::move(renderer)) {}

    Result addDrawHandler(int32_t id, IDrawHandler* handler, IDrawHandler** previous) override
    {
        // The caller's reference is taken over before anything is checked, so the handler is
        // released even when there is no renderer to give it to.
        IPtr<IDrawHandler> given = adopt(handler);
        IPtr<IDrawHandler> former = renderer_ ? renderer_->addDrawHandler(id, std::move(given)) : nullptr;
        // The former handler's reference passes to the caller, or null if the place was empty.
        // Without `previous` it is released on return.
        if (previous)
            *previous = former.take();
        return okIf(renderer_ != nullptr);
    }

private:
    const IPtr<VideoFrameRenderer> renderer_;
};

void dismiss(IOutputSink& sink)
{
    // The sink may outlive the output, so it must not go on drawing under its id and offset.
    sink.setOutputId(0);
    sink.setMilliSecondOffset(0);
}

} // namespace

VideoOutput::VideoOutput(IOutputSink* sink, OutputKind kind, std::optional<uint64_t> id)
    : Extends(kind, id), sink_(sink)
{
    if (sink_)
        feed(*sink_);
}

VideoOutput::~VideoOutput()
{
    if (sink_)
        dismiss(*sink_);
}

void VideoOutput::setSink(IOutputSink* sink)
{
    const IPtr<IOutputSink> former = getSink();
    if (former) {
        // Disabling comes before the exchange, while `getSink` still answers the old sink, so that
        // `canSetEnabled` turns off the vertical sync of that one and not of its successor.
        setEnabled(false);
        dismiss(*former);
    }
    {
        const FGuard guard(sinkLock_);
        sink_ = IPtr(sink);
    }
    if (sink)
        feed(*sink);
}

IPtr<IOutputSink> VideoOutput::getSink()
{
    const FGuard guard(sinkLock_);
    return sink_;
}

bool VideoOutput::getFrameSize(Size* size)
{
    const IPtr<IOutputSink> sink = getSink();
    if (!sink || !size)
        return false;
    *size = sink->getSize();
    return true;
}

IRendererHandle* VideoOutput::createRendererHandle()
{
    return guarded<IRendererHandle*>(nullptr, [&] {
        const IPtr<IOutputSink> sink = getSink();
        // The handle keeps the renderer that the sink has now; after the sink gets another, a new
        // handle is needed to reach it.
        return makeObject<RendererHandle>(sink ? sink->getRenderer() : nullptr).take();
    });
}

bool VideoOutput::requestRedraw()
{
    const IPtr<IOutputSink> sink = getSink();
    return sink && sink->invalidate();
}

bool VideoOutput::canSetEnabled(bool enabled)
{
    if (const IPtr<IOutputSink> sink = getSink())
        sink->setVsync(enabled);
    return true;
}

bool VideoOutput::canSetColourDescription(const ColorCodes* codes)
{
    const IPtr<IOutputSink> sink = getSink();
    return sink && sink->setColourDescription(codes);
}

ColorCodes VideoOutput::querySinkColourDescription()
{
    const IPtr<IOutputSink> sink = getSink();
    return sink ? sink->getColourDescription() : ColorCodes{};
}

void VideoOutput::applyMilliSecondOffset(double offset)
{
    if (const IPtr<IOutputSink> sink = getSink())
        sink->setMilliSecondOffset(offset);
}

void VideoOutput::feed(IOutputSink& sink)
{
    // The qualified calls read the base's own values, past any override in a derived class.
    sink.setOutputId(VideoOutputBase::getId());
    sink.setMilliSecondOffset(VideoOutputBase::getMilliSecondOffset());
    sink.setVsync(VideoOutputBase::isEnabled());
}

} // namespace Tollerwyn::Video
