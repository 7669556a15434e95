/*
 * Copies thumbnails into a host's bitmaps, whatever the channel order of either side.
 * ReusedBitmap::fill() finds or allocates the bitmap, copyThumbnailToBitmap() limits the area to
 * what both have, and copyRows() moves the channels one by one.
 */
#include "engine/source/thumbnail/thumbnail_pixels.h"

#include <algorithm>

namespace Tollerwyn::Video::Thumbnail {

namespace {

/// The place of each channel in a pixel.
struct Channels {
    int red, green, blue, alpha;
};

Channels channelsOf(BitmapLayout layout)
{
    switch (layout) {
    case BitmapLayout::Argb:
        return {1, 2, 3, 0};
    case BitmapLayout::Rgba:
        return {0, 1, 2, 3};
    case BitmapLayout::Abgr:
        return {3, 2, 1, 0};
    default:
        return {2, 1, 0, 3};
    }
}

// The size must fit both sides, as nothing is checked here. From BGRA to ARGB, red goes from byte
// 2 of a pixel to byte 1. For other formats no source byte is read, because their pixels may be
// shorter than four bytes. A row that the bitmap does not give is skipped.
void copyRows(const ThumbnailPixels& thumbnail, Size size, IBitmapPixelAccess& access)
{
    const ThumbnailShape& shape = thumbnail.shape;
    const bool isRgb = shape.format == PixelFormat::Bgra || shape.format == PixelFormat::Rgba;
    const Channels from = channelsOf(shape.format == PixelFormat::Rgba ? BitmapLayout::Rgba : BitmapLayout::Bgra);
    const Channels to = channelsOf(access.getLayout());
    for (int32_t y = 0; y < size.height; ++y) {
        const uint8_t* source = thumbnail.bytes.data() + size_t{shape.rowBytes} * y;
        uint8_t* target = access.getRow(y);
        for (int32_t offset = 0; target && offset < 4 * size.width; offset += 4) {
            target[offset + to.red] = isRgb ? source[offset + from.red] : 0;
            target[offset + to.green] = isRgb ? source[offset + from.green] : 0;
            target[offset + to.blue] = isRgb ? source[offset + from.blue] : 0;
            target[offset + to.alpha] = 255;
        }
    }
}

} // namespace

uint32_t bytesPerPixel(PixelFormat format)
{
    // Codes 1 and 2 are 24-bit RGB, which the module itself never makes.
    constexpr uint32_t kBytesOfCode[] = {0, 3, 3, 4, 4, 4, 4, 2, 2};
    const auto code = static_cast<uint32_t>(format);
    // The cast turns a negative code into a large one, so this one test covers both ends.
    return code < std::size(kBytesOfCode) ? kBytesOfCode[code] : 0;
}

void copyThumbnailToBitmap(const ThumbnailPixels& thumbnail, IThumbnailBitmap& bitmap)
{
    SizeF room;
    bitmap.getSize(&room);
    // For a length of 160, a room of 99.5 gives 99 and one of 200 gives 160. Taking the minimum
    // first keeps the cast in range, and a negative or NaN room gives 0.
    const auto within = [](double limit, int32_t length) {
        return limit > 0 ? static_cast<int32_t>(std::min<double>(limit, length)) : 0;
    };
    const Size size = thumbnail.shape.size;
    const auto access = adopt(bitmap.accessPixels(BitmapAccessMode::ReadWrite));
    if (access)
        copyRows(thumbnail, {within(room.width, size.width), within(room.height, size.height)}, *access);
    if (const auto sink = query<IBitmapChangeSink>(&bitmap))
        sink->setChanged(true);
}

IPtr<IThumbnailBitmap> ReusedBitmap::fill(const ThumbnailPixels& thumbnail, IThumbnailBitmapAllocator* allocator)
{
    // The size is noted even if the allocation fails, but the null bitmap makes the next call try
    // again. While the size stays the same, each call overwrites and returns the same bitmap, so
    // earlier holders see the new pixels.
    if (!bitmap_ || size_ != thumbnail.shape.size) {
        size_ = thumbnail.shape.size;
        const SizeF size{static_cast<double>(size_.width), static_cast<double>(size_.height)};
        bitmap_ = allocator ? adopt(allocator->createBitmap(&size)) : nullptr;
    }
    if (bitmap_)
        copyThumbnailToBitmap(thumbnail, *bitmap_);
    return bitmap_;
}

} // namespace Tollerwyn::Video::Thumbnail
