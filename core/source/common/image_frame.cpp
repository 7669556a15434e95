/*
 * Builds samples around a timing and an image or a compressed buffer, and wraps a frame to show a
 * region of it. For a crop, the pixels stay in the source: CroppedImage forwards access to them
 * and answers with its own display info and colours, while CroppedFrame holds the source frame.
 */
#include "core/source/common/image_frame.h"

#include "core/source/common/forwarding_image.h"

namespace Tollerwyn::Video {
namespace {

class CroppedImage final : public ForwardingImage {
public:
    // The base must be set up first, as orWholeImage() asks the source for its size.
    CroppedImage(IPtr<IImageSource> source, const Rect& region, Size displaySize, ColorCodes colorCodes)
        : ForwardingImage(std::move(source)), display_(orWholeImage(region, displaySize)), colorCodes_(colorCodes)
    {}

    DisplayInfo displayInfo() override { return display_; }
    ColorCodes colorCodes() override { return colorCodes_; }

private:
    DisplayInfo display_;
    ColorCodes colorCodes_;
};

/// Keeps the whole frame alive: its pixels may belong to the frame rather than to its image.
class CroppedFrame final : public ImageFrame {
public:
    // Starts with the source's timing but keeps its own pointer, so a later setTiming() leaves the
    // source frame alone.
    CroppedFrame(IMediaSample* source, IVideoImage* image)
        : ImageFrame(adopt(source->getTiming()).get(), image, nullptr), source_(source)
    {}

private:
    IPtr<IMediaSample> source_;
};

} // namespace

Result ImageFrame::setTiming(ISampleTiming* timing)
{
    timing_ = IPtr(timing);
    return Result::Ok;
}

IPtr<IMediaSample> makeImageFrame(ISampleTiming* timing, ILockableBuffer* buffer)
{
    return makeObject<ImageFrame>(timing, nullptr, buffer);
}

IPtr<IMediaSample> makeImageFrameForSource(ISampleTiming* timing, IVideoImage* image)
{
    return makeObject<ImageFrame>(timing, image, nullptr);
}

IPtr<IMediaSample> createCroppedImage(IMediaSample* frame, const Rect& region, Size displaySize, ColorCodes colorCodes)
{
    const auto image = frame ? adopt(frame->getImage()) : nullptr;
    // Asked before IImageSource, which a video image is as well; otherwise it would be wrapped
    // again. The region, display size and colours are ignored here.
    if (query<IVideoImage>(image))
        return IPtr(frame);
    auto source = query<IImageSource>(image);
    if (!source)
        return nullptr;

    const auto cropped = makeObject<CroppedImage>(std::move(source), region, displaySize, colorCodes);
    return makeObject<CroppedFrame>(frame, cropped.get());
}

} // namespace Tollerwyn::Video
