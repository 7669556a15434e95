/*
 * Lends a stream's thumbnail cache an allocator whose bitmaps keep their pixels in a host Bitmap.
 * The cache asks the allocator for a bitmap, fills it through its rows, and picture() later takes
 * the Bitmap back out of what getFrame returns.
 */
#include "host/thumbnails/stream_thumbnails.h"

#include "morvelt/implements.h"

namespace Tollerwyn::Host {

namespace {

struct ThumbnailBitmap final : Implements<IThumbnailBitmap, IBitmapPixelAccess> {
    explicit ThumbnailBitmap(Size size) : picture(size) {}

    void getSize(SizeF* size) override
    {
        *size = {static_cast<double>(picture.size().width), static_cast<double>(picture.size().height)};
    }
    IBitmapPixelAccess* accessPixels(BitmapAccessMode) override { return retained(this); }
    BitmapLayout getLayout() override { return BitmapLayout::Bgra; }
    uint8_t* getRow(int32_t y) override { return reinterpret_cast<uint8_t*>(picture.row(y)); }

    Bitmap picture;
};

struct BitmapAllocator final : Implements<IThumbnailBitmapAllocator> {
    IThumbnailBitmap* createBitmap(const SizeF* size) override
    {
        // The fraction is dropped, so a width of 56.9 makes 56 pixels.
        const Size pixels{static_cast<int32_t>(size->width), static_cast<int32_t>(size->height)};
        return guarded<IThumbnailBitmap*>(nullptr, [&] { return makeObject<ThumbnailBitmap>(pixels).take(); });
    }
};

} // namespace

StreamThumbnails::StreamThumbnails(const VideoStream& video)
    : allocator_(makeObject<BitmapAllocator>()), cache_(query<IStreamThumbnailCache>(video.handle))
{
    // When this throws, the destructor does not run, so it can use the cache without a null test.
    if (!cache_ || !cache_->setBitmapAllocator(allocator_.get()))
        throw std::runtime_error("its video has no thumbnail cache");
}

std::optional<Bitmap> StreamThumbnails::picture(int32_t frameIndex) const
{
    // The cast holds only for bitmaps that the allocator above made, so no other allocator may be
    // set on this cache.
    const auto bitmap = adopt(static_cast<ThumbnailBitmap*>(cache_->getFrame(frameIndex)));
    return bitmap ? std::optional(bitmap->picture) : std::nullopt;
}

} // namespace Tollerwyn::Host
