/*
 * Decodes single frames of a stream into host Bitmaps through the module's factory. The
 * constructor opens the factory at one picture size, and picture() then asks for a frame and
 * copies its pixels out.
 */
#include "host/thumbnails/thumbnail_maker.h"

#include <algorithm>

namespace Tollerwyn::Host {

ThumbnailMaker::ThumbnailMaker(const Application& application, const VideoStream& video, Size size)
    : factory_(application.module().create<IThumbnailFactory>(ClassId::kThumbnailFactory))
{
    if (factory_->open(video.handle.get(), &size) != Result::Ok)
        throw std::runtime_error("its video cannot be decoded to thumbnails");
}

ThumbnailMaker ThumbnailMaker::forChecks(const Application& application, const VideoStream& video)
{
    constexpr int32_t kHeight = 32;
    // The 1 keeps a height of zero from dividing by zero. 1920 by 1080 gives 1.78, so 56 by 32
    // below; a very narrow video still gets a width of 2.
    const double aspect = static_cast<double>(video.displaySize.width) / std::max(video.displaySize.height, 1);
    return {application, video, {std::max(2, static_cast<int32_t>(aspect * kHeight)), kHeight}};
}

std::optional<Bitmap> ThumbnailMaker::picture(int32_t frameIndex) const
{
    const auto frame = adopt(factory_->getFrame(frameIndex));
    if (!frame)
        return std::nullopt;
    Bitmap picture(*frame->getSize());
    const ThumbnailRect whole{0, 0, static_cast<uint32_t>(picture.size().width),
                              static_cast<uint32_t>(picture.size().height)};
    // The rectangle starts at 0, so its bottom is the row count, and the buffer spans that many
    // whole rows.
    const PixelBuffer buffer{reinterpret_cast<uint8_t*>(picture.row(0)), picture.rowBytes() * whole.bottom};
    if (frame->copyPixels(&buffer, picture.rowBytes(), &whole, 0) != Result::Ok)
        return std::nullopt;
    return picture;
}

} // namespace Tollerwyn::Host
