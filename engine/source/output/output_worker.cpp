/*
 * Renders an output's pictures into memory. `renderFrameAt` collects the renderer, the frame and
 * the offset into a request, and `drawAndCopy` runs that request through a conversion built for
 * the current format, size and renderer. A change to any of these rebuilds the conversion under
 * the conversion lock, so none can happen in the middle of a render.
 */
#include "engine/source/output/output_worker.h"

#include "core/source/common/pixel_format_table.h"
#include "engine/source/output/gpu/memory_conversion.h"

namespace Tollerwyn::Video {

namespace {

ConversionOptions optionsFor(PixelRow row, const ColorMatrix& matrix)
{
    using Matrix = ConversionOptions::Matrix;
    // Every row but eight-bit RGB gets limited range. A matrix that is neither of the two compared
    // here counts as BT.2020.
    return {.limitedRange = !isEightBitRgbRow(row),
            .matrix = matrix == kBt601Limited   ? Matrix::Bt601
                      : matrix == kBt709Limited ? Matrix::Bt709
                                                : Matrix::Bt2020,
            .transfer = ConversionOptions::Transfer::Unspecified,
            .reserved = 1};
}

} // namespace

OutputWorker::OutputWorker() : OutputSinkBase({1920, 1080}), format_(PixelFormat::Bgra) {}

OutputWorker::~OutputWorker() = default;

void OutputWorker::setFormat(PixelFormat format, Size size)
{
    {
        // Held over all three steps, so that no render sees the new format with the old size.
        // `configureConversion` takes the same lock again, which works only because it is
        // re-entrant.
        const FGuard conversion(conversionLock_);
        format_ = format;
        {
            const FGuard state(stateLock_);
            size_ = size;
        }
        configureConversion();
    }
    for (IOutputWorkerListener* listener : listeners())
        listener->onSizeChanged(*this, size);
}

void OutputWorker::setRenderer(IPtr<VideoFrameRenderer> renderer)
{
    const FGuard guard(conversionLock_);
    OutputSinkBase::setRenderer(std::move(renderer));
    configureConversion();
}

bool OutputWorker::configureConversion()
{
    const FGuard guard(conversionLock_);
    configuredFormat_ = format_;
    // The old conversion goes before the new one is made, so the two never hold their resources
    // together. If making fails, none is left and `drawAndCopy` tries again.
    conversion_.reset();
    conversion_ = makeConversion(format_, getSize());
    return conversion_ != nullptr;
}

bool OutputWorker::canProduce(PixelFormat format, Size size)
{
    // Builds a conversion on trial and drops it; the one in use stays as it is.
    return makeConversion(format, size) != nullptr;
}

std::unique_ptr<MemoryConversion> OutputWorker::makeConversion(PixelFormat format, Size size)
{
    const IPtr<VideoFrameRenderer> renderer = getRenderer();
    if (!renderer)
        return nullptr;
    const PixelRow row = pixelFormatRowForCode(format);
    const ColorMatrix& matrix = colorMatrixForSize(size.width);
    return MemoryConversion::create(renderer->getGraphics(), size, row, optionsFor(row, matrix), matrix);
}

std::optional<DrawRequest> OutputWorker::renderFrameAt(double time, FrameLookup lookup, OutputOffset offset)
{
    // Held while the provider is asked for its frame, so `setSampleSource` cannot return while the
    // old provider is still in use. `getRenderer` takes this lock a second time.
    const FGuard guard(stateLock_);
    DrawRequest request;
    request.renderer = getRenderer();
    if (!request.renderer || !sampleSource_)
        return std::nullopt;
    DrawContext& context = request.context;
    context.contentScale = 1.0;
    context.outputId = getOutputId();
    context.offsetSeconds = offset == OutputOffset::Add ? offsetSeconds() : 0.0;
    // With an offset of 40 ms and `Add`, a time of 10.0 looks up the frame at 10.04; with `Ignore`
    // it stays 10.0.
    time += context.offsetSeconds;
    context.frame = lookup == FrameLookup::Position ? sampleSource_->at(time) : sampleSource_->now(time);
    return request;
}

bool OutputWorker::drawAndCopy(DrawRequest& request, const Graphics::MemPlaneList& destination)
{
    const FGuard guard(conversionLock_);
    const bool usable = conversion_ && conversion_->converter().isUsable();
    if (!usable && !configureConversion())
        return false;
    // Read only now, because a rebuild above may have brought a converter with another device.
    request.context.deviceHandle = conversion_->converter().deviceHandle();
    return conversion_->render(request, colorCodes_, destination);
}

ITextureFactory* OutputWorker::getTextureFactory()
{
    const FGuard guard(conversionLock_);
    // Borrowed: the pointer ends with the conversion, at the next change of format or renderer.
    return conversion_ ? &conversion_->converter() : nullptr;
}

bool OutputWorker::setColourDescription(const ColorCodes* codes)
{
    colorCodes_ = codes ? *codes : ColorCodes{};
    return true;
}

} // namespace Tollerwyn::Video
