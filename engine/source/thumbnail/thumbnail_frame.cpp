/*
 * Wraps a decoded sample for the host and converts its pixels to full-range BGRA only when they
 * are asked for. The constructor looks up the image and its size once; copyPixels() checks the
 * host's buffer against them, and convertInto() locks the image and runs the transfer. A sample
 * without a memory buffer gives an empty size, and every copy from it is refused.
 */
#include "engine/source/thumbnail/thumbnail_frame.h"

#include "core/source/common/frame_lock.h"
#include "core/source/common/pixel_format_table.h"
#include "graphics/transfer/parallel_transfer.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video::Thumbnail {

namespace {

constexpr uint32_t kBytesPerPixel = 4;

class ThumbnailFrame final : public Implements<IThumbnailFrame> {
public:
    explicit ThumbnailFrame(IMediaSample& sample)
        : sample_(&sample), image_(getSampleMemoryBuffer(&sample)), size_(image_ ? image_->size() : Size{})
    {}

    // Points into this object, so it is valid only as long as the frame is.
    const Size* getSize() override { return &size_; }

    Result copyPixels(const PixelBuffer* buffer, uint32_t rowBytes, const ThumbnailRect* rect, int32_t flags) override
    {
        if (flags != 0 || !buffer || !buffer->data || !rect || !image_)
            return Result::InvalidArgument;
        // A copy of 100 by 50 needs rows of at least 400 bytes and, with such rows, a buffer of
        // 20000. The products are 64-bit, as they may exceed 32 bits.
        const auto [width, height] = rect->size();
        if (rect->right < rect->left || rect->bottom < rect->top || width < 0 || height < 0 || width > size_.width ||
            height > size_.height || buffer->size < int64_t{height} * rowBytes ||
            rowBytes < int64_t{width} * kBytesPerPixel)
            return Result::InvalidArgument;
        const Graphics::MemPlane target{buffer->data, rowBytes, kBytesPerPixel, width, height};
        return target.size().isEmpty() || guarded(false, [&] { return convertInto(target); }) ? Result::Ok
                                                                                              : Result::Failed;
    }

private:
    bool convertInto(const Graphics::MemPlane& target) const
    {
        const TransferFunction transfer =
            ParallelTransfer::select({pixelFormatRowForCode(image_->pixelFormat()), colorMatrixForImage(*image_),
                                      PixelRow::Bgra, kBt709Limited.fullRange()});
        // Has to be held until the transfer returns, since the source planes refer to the image's
        // memory.
        const FrameLock lock(image_);
        if (!transfer || !lock)
            return false;
        const auto source =
            Graphics::makeMemPlaneListRect(*image_, Rect::of(target.size()), Graphics::PlaneAccess::Read);
        return transfer(source, {{target}, 1}) == ResultCode::Ok;
    }

    const IPtr<IMediaSample> sample_;
    const IPtr<IVideoImage> image_;
    // Initialized from image_, so it must stay declared after it.
    const Size size_;
};

} // namespace

IPtr<IThumbnailFrame> createThumbnailFrame(IMediaSample& sample)
{
    return makeObject<ThumbnailFrame>(sample);
}

} // namespace Tollerwyn::Video::Thumbnail
