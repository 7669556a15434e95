/*
 * Runs a draw on a host surface and has an ISurfaceConversion turn the result into the target
 * image. createConverter() picks the surface's row and, from that, either a plain hand-over or a
 * shader. A draw goes from beginDraw() through the request to endDraw(), and lock_ stays held all
 * the way, across the separate calls. Results of the surface and of the conversion pass through
 * check(), which sets lost_ for good when the device has gone.
 */
#include "engine/source/output/gpu/gpu_output_converter.h"

#include "morvelt/implements.h"

#include <optional>

namespace Tollerwyn::Video {

namespace {

/// What the renderer draws on for an output of that row. Where the two differ, a shader converts.
std::optional<PixelRow> surfaceRowFor(PixelRow row)
{
    // The first group is drawn in 8-bit BGRA; the second has more bits per component and needs a
    // deeper surface to keep them.
    switch (row) {
    case PixelRow::Bgra:
    case PixelRow::Yuy2:
    case PixelRow::Uyvy:
    case PixelRow::Nv12:
        return PixelRow::Bgra;
    case PixelRow::Rgba16:
    case PixelRow::V210:
    case PixelRow::V216:
    case PixelRow::P016:
        return PixelRow::Rgba16;
    default:
        return std::nullopt;
    }
}

constexpr ColorCodes kSrgb{ColorPrimaries::Bt709, ColorTransfer::Srgb, ColorMatrixCode::Bt709, ColorRange::Full};
constexpr ColorCodes kDisplayP3{ColorPrimaries::DisplayP3, kSrgb.transfer, kSrgb.matrix, kSrgb.range};

} // namespace

bool canConvert(IHostGraphics* graphics, PixelRow row)
{
    const std::optional<PixelRow> surfaceRow = surfaceRowFor(row);
    const auto factory = query<IHostSurfaceFactory>(graphics);
    if (!surfaceRow || !factory)
        return false;
    // Hosts expect this question first, though nothing depends on the answer.
    factory->supports(row, SurfaceUsage::ShaderInput);
    // A row that is its own surface row needs render support alone. Nv12, for example, needs Bgra
    // for rendering and Nv12 as a shader's output.
    return factory->supports(*surfaceRow, SurfaceUsage::Render) == Result::Ok &&
           (*surfaceRow == row || factory->supports(row, SurfaceUsage::ShaderOutput) == Result::Ok);
}

std::unique_ptr<GpuOutputConverter> createConverter(IHostGraphics* graphics, Size size, PixelRow row,
                                                    ConversionOptions options)
{
    const std::optional<PixelRow> surfaceRow = surfaceRowFor(row);
    const auto factory = query<IHostSurfaceFactory>(graphics);
    const IPtr<IHostSurface> surface =
        surfaceRow && factory ? adopt(factory->createSurface(&size, *surfaceRow, true)) : nullptr;
    if (!surface)
        return nullptr;
    auto conversion =
        *surfaceRow == row ? createPassThrough(surface) : createShaderConversion(surface, row, size, options);
    return conversion ? std::make_unique<GpuOutputConverter>(surface, std::move(conversion), size) : nullptr;
}

GpuOutputConverter::GpuOutputConverter(IPtr<IHostSurface> surface, std::unique_ptr<ISurfaceConversion> conversion,
                                       Size size)
    : surface_(std::move(surface)), conversion_(std::move(conversion)), size_(size)
{}

IPtr<IPlaneImage> GpuOutputConverter::getOutput()
{
    return lost_ ? nullptr : conversion_->makeOutput(size_);
}

GpuOutputConverter::DrawRecord* GpuOutputConverter::beginDraw(IPlaneImage* target)
{
    // The lock is recursive, so trying it keeps out other threads but not a second draw on the
    // same one. The test of record_.context catches that.
    std::unique_lock lock(lock_, std::try_to_lock);
    TextureDesc description;
    if (!lock || record_.context || lost_ || !target || target->describe(&description) != Result::Ok ||
        check(conversion_->begin()) != Result::Ok)
        return nullptr;
    IHostDrawTarget* context = surface_->getDrawTarget();
    if (!context) {
        // begin() succeeded, so the surface has to be closed again before giving up.
        surface_->endDrawing(nullptr);
        return nullptr;
    }
    if (const auto colorSpace = query<IHostColorSpace>(context))
        colorSpace->setColourDescription(&colorCodes_);
    record_ = {context, {static_cast<double>(description.width), static_cast<double>(description.height)}, 1.0, target};
    // Leaves the mutex locked without an owner object; endDraw() takes it over. The earlier
    // returns unlock it.
    lock.release();
    return &record_;
}

Result GpuOutputConverter::endDraw(DrawRecord* record, IDrawRequest& request)
{
    // The address is compared before the lock is taken, so a null or foreign record is turned away
    // without waiting.
    if (record != &record_)
        return Result::Unexpected;
    const FGuard guard(lock_);
    if (!record_.context)
        return Result::Unexpected;
    // Adopts the lock that beginDraw() left held. With the guard above there are two locks to
    // undo, and both are released on return, after the request has heard of the end.
    const FGuard heldSinceBegin(lock_, std::adopt_lock);
    // Emptying the record first marks the draw as closed, whatever finish() answers.
    IPlaneImage& target = *std::exchange(record_, {}).target;
    const Result result = check(conversion_->finish(target));
    request.finished(target);
    return okIf(result == Result::Ok);
}

Result GpuOutputConverter::draw(IPlaneImage* target, IDrawRequest& request)
{
    DrawRecord* record = beginDraw(target);
    if (!record)
        return Result::False;
    // An exception must not leave the draw open and the lock held.
    const bool drawn = guardedAndLogged(drawFailures_, "a frame", false, [&] {
        request.draw(*record->context, record->size, record->scale);
        return true;
    });
    // The draw is ended even if the request threw, but the result is Ok only if both the drawing
    // and the ending succeeded.
    return okIf(endDraw(record, request) == Result::Ok && drawn);
}

Result GpuOutputConverter::check(Result result)
{
    // Other errors leave the converter usable, so a single failed frame does not force a new one.
    if (result == kDeviceRemoved || result == kDeviceReset)
        lost_ = true;
    return result;
}

Result GpuOutputConverter::setColourDescription(ColorCodes codes)
{
    if (codes != ColorCodes{} && codes != kSrgb && codes != kDisplayP3)
        return Result::False;
    colorCodes_ = codes;
    return Result::Ok;
}

template <class Operation>
Result GpuOutputConverter::withImageDrawing(Operation operation)
{
    // A renderer may create textures from inside its own draw, since the thread that holds the
    // recursive lock passes here without waiting.
    const FGuard guard(lock_);
    if (lost_)
        return Result::False;
    const auto drawing = query<IHostImageDrawing>(surface_->getDrawTarget());
    return drawing ? operation(*drawing) : Result::NoInterface;
}

Result GpuOutputConverter::describeTexture(Size size, PixelRow row, TextureDesc& description)
{
    return withImageDrawing([&](IHostImageDrawing& drawing) {
        return drawing.describeTexture(size.width, size.height, row, 0, &description);
    });
}

Result GpuOutputConverter::createTexture(const TextureDesc& description, IPtr<IPlaneImage>& texture)
{
    return withImageDrawing(
        [&](IHostImageDrawing& drawing) { return drawing.createTexture(&description, texture.put()); });
}

} // namespace Tollerwyn::Video
