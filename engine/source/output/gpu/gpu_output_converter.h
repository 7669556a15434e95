#pragma once

#include "base/failure_log.h"
#include "base/lock.h"
#include "engine/source/output/draw_request.h"
#include "engine/source/output/gpu/surface_conversion.h"
#include "sample/source/video/texture_interfaces.h"

#include <atomic>

namespace Tollerwyn::Video {

/// Gives a renderer a surface to draw on, and turns what it drew into an image of one layout.
///
/// It is also the factory of the textures that can be drawn there; those calls wait while another thread draws. Once
/// the graphics device is lost it refuses everything, and its owner makes a new one.
class GpuOutputConverter final : public ITextureFactory {
public:
    /// A draw that is open.
    struct DrawRecord {
        IHostDrawTarget* context = nullptr;
        SizeF size;
        double scale = 1.0;
        IPlaneImage* target = nullptr;
    };

    GpuOutputConverter(IPtr<IHostSurface> surface, std::unique_ptr<ISurfaceConversion> conversion, Size size);

    /// A new image to draw into, or null.
    IPtr<IPlaneImage> getOutput();

    /// Null if a draw is open or the converter is busy; it never waits. The same thread must end the draw.
    DrawRecord* beginDraw(IPlaneImage* target);
    /// Ok only if the target now holds the picture.
    Result endDraw(DrawRecord* record, IDrawRequest& request);
    /// Both, with the request's drawing between them. If the draw cannot begin, the request hears nothing.
    Result draw(IPlaneImage* target, IDrawRequest& request);

    bool isUsable() const { return !lost_; }
    /// Notes the loss of the device if that is what a result of the surface, or of an output, says. Answers the result.
    Result check(Result result);
    /// False, changing nothing, unless they are the default, or full-range sRGB or Display P3.
    Result setColourDescription(ColorCodes codes);
    /// For DrawContext::deviceHandle.
    uint64_t deviceHandle() const { return deviceHandle_; }

    Result describeTexture(Size size, PixelRow row, TextureDesc& description) override;
    Result createTexture(const TextureDesc& description, IPtr<IPlaneImage>& texture) override;

private:
    template <class Operation>
    Result withImageDrawing(Operation operation);

    const IPtr<IHostSurface> surface_;
    const std::unique_ptr<ISurfaceConversion> conversion_;
    const Size size_;
    const uint64_t deviceHandle_ = newDeviceHandle();
    std::atomic<bool> lost_ = false;

    FLock lock_; ///< Held from the beginning of a draw to its end.
    DrawRecord record_;
    ColorCodes colorCodes_;
    FailureLog drawFailures_{"The drawing of a video frame"};
};

/// Whether the graphics service can produce pictures of that row, directly or with a shader.
bool canConvert(IHostGraphics* graphics, PixelRow row);

/// Null for a row without a converter, and if the host or its device refuses. Shaders need an even size.
std::unique_ptr<GpuOutputConverter> createConverter(IHostGraphics* graphics, Size size, PixelRow row,
                                                    ConversionOptions options);

} // namespace Tollerwyn::Video
