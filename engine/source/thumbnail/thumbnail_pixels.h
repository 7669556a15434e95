#pragma once

#include "morvelt/iptr.h"
#include "morvelt/thumbnail_cache.h"

#include <vector>

namespace Tollerwyn::Video::Thumbnail {

/// What thumbnails are decoded to.
inline constexpr PixelFormat kThumbnailFormat = PixelFormat::Bgra;

/// Of the packed formats that a record may name; 0 for any other.
uint32_t bytesPerPixel(PixelFormat format);

/// How a thumbnail lies in memory or in a record: rows from the top, in one plane.
struct ThumbnailShape {
    Size size;
    uint32_t rowBytes = 0;
    PixelFormat format = PixelFormat::None;

    uint64_t byteCount() const { return uint64_t{rowBytes} * static_cast<uint32_t>(size.height); }
    bool operator==(const ThumbnailShape&) const = default;
    /// Whether it has pixels, and room for them in its rows.
    bool holdsRows() const { return !size.isEmpty() && rowBytes >= int64_t{size.width} * bytesPerPixel(format); }
};

/// A copy of a thumbnail. Its shape holds its rows, and it has the bytes of all of them.
struct ThumbnailPixels {
    ThumbnailShape shape;
    std::vector<uint8_t> bytes;
};

/// Fills as much of the bitmap as the thumbnail covers, opaquely. Formats other than BGRA and RGBA come out black.
void copyThumbnailToBitmap(const ThumbnailPixels& thumbnail, IThumbnailBitmap& bitmap);

/// A host's bitmap that is used again for as long as the thumbnails keep their size.
class ReusedBitmap {
public:
    /// Null if a new bitmap is needed and the allocator, which may be null, gives none.
    IPtr<IThumbnailBitmap> fill(const ThumbnailPixels& thumbnail, IThumbnailBitmapAllocator* allocator);

private:
    IPtr<IThumbnailBitmap> bitmap_;
    Size size_;
};

} // namespace Tollerwyn::Video::Thumbnail
