#include "engine/source/output/window/drawing_surface.h"

namespace Tollerwyn::Video {

namespace {

/// The layout that the device takes directly.
PixelFormat probePixelFormat(ITextureFactory* device)
{
    TextureDesc offered;
    if (!device || device->describeTexture({256, 256}, PixelRow::Uyvy, offered) != Result::Ok)
        return PixelFormat::Bgra;
    if (offered.row == PixelRow::Uyvy)
        return PixelFormat::Uyvy;
    return offered.row == PixelRow::Yuy2 ? PixelFormat::Yuy2 : PixelFormat::Bgra;
}

} // namespace

DrawingSurface::DrawingSurface(Size viewSize, IHostGraphics* graphics)
    : OutputSinkBase({}), target_(WindowRenderTarget::create({0, 0, viewSize.width, viewSize.height}, *this, graphics))
{}

void DrawingSurface::setRenderer(IPtr<VideoFrameRenderer> renderer)
{
    const FGuard guard(renderLock_);
    OutputSinkBase::setRenderer(std::move(renderer));
}

bool DrawingSurface::invalidate()
{
    redraw_ = true;
    return true;
}

bool DrawingSurface::setColourDescription(const ColorCodes* codes)
{
    return target_ && target_->setColourDescription(codes);
}

void DrawingSurface::draw(IHostDrawTarget& target, SizeF size, double contentScale)
{
    const FGuard guard(renderLock_);
    std::unique_lock state(stateLock_);
    const IPtr<VideoFrameRenderer> renderer = getRenderer();
    if (!renderer || !frame_)
        return;
    const DrawContext context{&target, size, contentScale, *frame_, offsetSeconds(), getOutputId(), deviceHandle_};
    state.unlock();
    renderer->draw(&context);
}

void DrawingSurface::onVsync(double now, double nextBlank)
{
    // What the coming blank shows was decided at the report before. A still then leaves the first frame of play after
    // a start without a blank of its own, so that frame is presented first.
    if (const double coming = std::exchange(drawnFor_, nextBlank); coming > now && startsPlayBy(coming))
        present();
    if (advanceTo(nextBlank))
        present();
}

bool DrawingSurface::startsPlayBy(double blank)
{
    const FGuard guard(stateLock_);
    if (!sampleSource_ || !sampleSource_->isActive() || !frame_ || frame_->running)
        return false;
    const FrameRef due = sampleSource_->now(blank + offsetSeconds());
    if (!due.running)
        return false;
    frame_ = due;
    return true;
}

bool DrawingSurface::advanceTo(double blank)
{
    const FGuard guard(stateLock_);
    if (!sampleSource_ || !sampleSource_->isActive())
        return false;
    // Taken first, so that a request which comes after the lookup is left for the next blank.
    const bool requested = redraw_.exchange(false);
    const FrameRef due = sampleSource_->now(blank + offsetSeconds());
    if (!requested && frame_ && !frame_->running && !due.running && due.serial == frame_->serial)
        return false;
    frame_ = due;
    return true;
}

void DrawingSurface::setSize(const ViewRect& rect)
{
    const Size size{rect.width(), rect.height()};
    {
        const FGuard guard(stateLock_);
        size_ = size;
    }
    present();
    for (IOutputWorkerListener* listener : listeners())
        listener->onSizeChanged(*this, size);
}

void DrawingSurface::attached()
{
    adoptDevice();
    tell(&IOutputWorkerListener::onAttached);
}

void DrawingSurface::detached()
{
    tell(&IOutputWorkerListener::onDetached);
}

void DrawingSurface::contentScaleChanged()
{
    tell(&IOutputWorkerListener::onChanged);
}

void DrawingSurface::displayChanged()
{
    adoptDevice();
    tell(&IOutputWorkerListener::onChanged);
}

/// A new device shows nothing yet, and cannot draw the textures of the one before.
void DrawingSurface::adoptDevice()
{
    deviceHandle_ = newDeviceHandle();
    format_ = probePixelFormat(getTextureFactory());
    invalidate();
}

/// A picture that could not be shown is tried again at the next blank.
void DrawingSurface::present()
{
    if (target_ && target_->present() != Result::Ok)
        invalidate();
}

void DrawingSurface::tell(void (IOutputWorkerListener::*event)(IOutputSink&))
{
    for (IOutputWorkerListener* listener : listeners())
        (listener->*event)(*this);
}

} // namespace Tollerwyn::Video
