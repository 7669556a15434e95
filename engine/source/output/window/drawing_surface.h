#pragma once

#include "engine/source/output/output_sink_base.h"
#include "engine/source/output/window/window_render_target.h"

#include <optional>

namespace Tollerwyn::Video {

/// The sink that shows video in a host's window. At every blank it asks which frame is due, and presents if that is
/// news. Its view and its output each hold a reference to it; it holds none to them.
///
/// Lock order: the view mutex, the render lock, the state lock.
class DrawingSurface final : public OutputSinkBase, public ISurfaceViewClient {
public:
    /// If no render target can be made for the graphics service, the surface has no view and shows nothing.
    DrawingSurface(Size viewSize, IHostGraphics* graphics);

    /// Waits for a draw of the renderer before.
    void setRenderer(IPtr<VideoFrameRenderer> renderer) override;

    IPtr<IEmbeddedView> createPlugView() override { return target_ ? target_->createPlugView(*this) : nullptr; }
    IEmbeddedView* getPlugView() override { return target_ ? target_->getPlugView() : nullptr; }
    PixelFormat getFormat() override { return format_; }
    ITextureFactory* getTextureFactory() override { return getPlugView() ? target_.get() : nullptr; }
    bool invalidate() override;
    bool setColourDescription(const ColorCodes* codes) override;
    ColorCodes getColourDescription() override { return target_ ? target_->getColourDescription() : ColorCodes{}; }
    bool setVsync(bool enabled) override { return target_ && target_->setVsync(enabled); }

    void draw(IHostDrawTarget& target, SizeF size, double contentScale) override;
    void onVsync(double now, double nextBlank) override;
    void setSize(const ViewRect& rect) override;
    void attached() override;
    void detached() override;
    void contentScaleChanged() override;
    void displayChanged() override;
    /// Listeners hear of it as of a detachment, after which there is no view.
    void viewDestroyed() override { detached(); }

private:
    /// Whether the frame due then must be presented. If so, it is the one to draw.
    bool advanceTo(double blank);
    /// Whether a still was the last picture and play has begun by that blank. If so, its frame is the one to draw.
    bool startsPlayBy(double blank);
    void adoptDevice();
    void present();
    void tell(void (IOutputWorkerListener::*event)(IOutputSink&));

    const std::unique_ptr<WindowRenderTarget> target_;
    FLock renderLock_;
    std::optional<FrameRef> frame_; ///< The one last presented; under the state lock.
    double drawnFor_ = 0;           ///< The blank of the last report; under the view mutex.
    std::atomic<bool> redraw_ = false;
    std::atomic<PixelFormat> format_ = PixelFormat::None;
    std::atomic<uint64_t> deviceHandle_ = newDeviceHandle();
};

} // namespace Tollerwyn::Video
