/*
 * Scales the clean aperture of each frame to a requested size without changing the pixel format.
 * prepare obtains a scaler for the frame's format and sets it up again when the format or the
 * aligned aperture changes. draw reads the rectangle that prepare stored, so it may only follow a
 * successful prepare.
 */
#include "graphics/filter/scaling_filter.h"

#include "core/source/common/media_attr.h"
#include "core/source/common/pixel_format_table.h"
#include "graphics/filter/frame_filter.h"

namespace Tollerwyn::Video {

namespace {

// Divisors are powers of two. Unsigned, because sizes come from files: one that wraps fails as a negative one does.
int32_t roundDown(uint32_t value, uint32_t divisor)
{
    // Clears the low bits: 1081 with divisor 2 gives 1080, and divisor 1 changes nothing.
    return static_cast<int32_t>(value & ~(divisor - 1));
}

int32_t roundUp(uint32_t value, uint32_t divisor)
{
    return roundDown(value + divisor - 1, divisor);
}

/// The aperture in whole chroma samples. Moving its origin up to the next one does not push it out of the picture.
Rect alignedAperture(IVideoImage& image, const PixelLayout& layout)
{
    Rect rect = image.displayInfo().aperture;
    rect.x = roundUp(rect.x, layout.xDivisor);
    rect.y = roundUp(rect.y, layout.yDivisor);
    // The moved origin keeps the old width, so the right edge can pass the picture: with divisor
    // 2, x 1 and width 99 in a picture 100 wide become x 2 and an edge at 101. Clipping must
    // therefore follow the move, and the sizes are rounded last because clipping can leave them
    // uneven.
    rect = Graphics::clipToPicture(rect, image.size());
    return {rect.x, rect.y, roundDown(rect.width, layout.xDivisor), roundDown(rect.height, layout.yDivisor)};
}

class ScalingFilter final : public FrameFilter {
public:
    ScalingFilter(const ScalingSettings& settings, IPtr<IScalerRegistry> registry)
        : registry_(std::move(registry)), targetSize_(settings.targetSize)
    {
        // Provisional attributes from the settings, with the size not yet rounded; rebuildScaler
        // replaces them once a real frame has set up the scaler.
        writeOutputAttributes(settings.targetSize, settings.pixelFormat, settings.colorCodes);
    }

private:
    std::optional<Output> prepare(IVideoImage& source) override
    {
        if (const PixelFormat format = source.pixelFormat(); !scaler_ || format != output_.format) {
            // A new scaler has not been set up, so an unchanged rectangle must not let
            // rebuildScaler return early.
            sourceRect_.reset();
            scaler_ = adopt(registry_->createScaler(format, format));
            output_.format = format;
        }
        return scaler_ && rebuildScaler(source) ? std::optional(output_) : std::nullopt;
    }

    bool draw(IVideoImage& source, IVideoImage& destination) override
    {
        using namespace Graphics;
        return scaler_->process(makeMemPlaneListRect(source, *sourceRect_, PlaneAccess::Read),
                                makeMemPlaneList(destination, PlaneAccess::Write));
    }

    bool rebuildScaler(IVideoImage& source)
    {
        const PixelLayout& layout = pixelLayout(pixelFormatRowForCode(output_.format));
        const Rect rect = alignedAperture(source, layout);
        // An empty `sourceRect_` equals no rectangle, so the first frame always goes on to the
        // setup.
        if (sourceRect_ == rect)
            return true;
        // Cleared before the setup, so that after a failure the next frame tries again instead of
        // taking the early return.
        sourceRect_.reset();
        scaler_->teardown();

        // Rounded from the requested size each time, so one format's rounding does not carry over
        // to the next: width 853 becomes 854 with divisor 2.
        output_.size = {roundUp(targetSize_.width, layout.xDivisor), roundUp(targetSize_.height, layout.yDivisor)};
        if (!scaler_->setup(rect.size(), output_.size))
            return false;
        writeOutputAttributes(output_.size, output_.format, source.colorCodes());
        sourceRect_ = rect;
        return true;
    }

    void writeOutputAttributes(Size size, PixelFormat format, ColorCodes colorCodes)
    {
        outputAttributes_ = createMediaAttributes();
        MediaAttr::setImgSize(outputAttributes_, size);
        MediaAttr::setImgDisplaySize(outputAttributes_, size);
        // The source was already cropped to its aperture, so the whole output is visible picture.
        MediaAttr::setCleanAperture(outputAttributes_, Rect::of(size));
        MediaAttr::setImgColor(outputAttributes_, colorCodes);
        MediaAttr::setVideoPixelFormat(outputAttributes_, format);
    }

    IPtr<IScalerRegistry> registry_;
    Size targetSize_;
    IPtr<IImageScaler> scaler_;      ///< For the format of `output_`.
    std::optional<Rect> sourceRect_; ///< What the scaler is set up for.
    Output output_{};
};

} // namespace

ScalingSettings readScalingSettings(IMediaAttributes* source, IMediaAttributes* target)
{
    ScalingSettings settings;
    // Without a clean aperture the whole coded picture is the source.
    if (MediaAttr::getCleanAperture(source, settings.sourceRect) != Result::Ok) {
        Size size;
        MediaAttr::getImgSize(source, size);
        settings.sourceRect = Rect::of(size);
    }
    MediaAttr::getImgDisplaySize(target, settings.targetSize);
    MediaAttr::getVideoPixelFormat(source, settings.pixelFormat);
    MediaAttr::getImgColor(source, settings.colorCodes);
    return settings;
}

IPtr<IImageFilter> createScalingFilter(const ScalingSettings& settings, IPtr<IScalerRegistry> registry)
{
    return makeObject<ScalingFilter>(settings, std::move(registry));
}

} // namespace Tollerwyn::Video
