#pragma once

#include "morvelt/geometry.h"

#include <array>
#include <cstddef>

namespace Tollerwyn::Video {
struct IImageSource;
}

namespace Tollerwyn::Graphics {

/// One plane of a picture. It does not own the memory.
struct MemPlane {
    uint8_t* data = nullptr;
    uint32_t rowBytes = 0;
    uint32_t bytesPerElement = 0; ///< 0 for blocks that are not a whole number of bytes per pixel.
    int32_t width = 0;            ///< In elements.
    int32_t height = 0;

    uint8_t* row(int32_t y) const { return data + ptrdiff_t{y} * rowBytes; }
    uint8_t* at(int32_t x, int32_t y) const { return row(y) + ptrdiff_t{x} * bytesPerElement; }
    Video::Size size() const { return {width, height}; }
};

/// The planes of a picture: luma or whole pixels, then Cb or CbCr pairs, then Cr.
struct MemPlaneList {
    std::array<MemPlane, 4> planes{};
    uint32_t count = 0;

    MemPlane& operator[](size_t index) { return planes[index]; }
    const MemPlane& operator[](size_t index) const { return planes[index]; }
};

/// Any other value describes the planes with null data.
enum class PlaneAccess : uint8_t { Read = 1, Write = 2 };

/// The planes of a locked image; none if it does not have as many as its format. Chroma sizes are rounded down.
MemPlaneList makeMemPlaneList(Video::IImageSource& image, PlaneAccess access);

/// The same for the part of `rect` that lies in the image. Where pixels are stored in blocks, the left edge is rounded
/// up and the width down to whole blocks.
MemPlaneList makeMemPlaneListRect(Video::IImageSource& image, const Video::Rect& rect, PlaneAccess access);

/// The part of `rect` that lies in a picture of that size; all zero if there is none.
Video::Rect clipToPicture(const Video::Rect& rect, Video::Size picture);

} // namespace Tollerwyn::Graphics
