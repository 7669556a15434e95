#pragma once

#include "core/source/common/mem_plane.h"
#include "morvelt/pixel_format.h"

#include <vector>

namespace Tollerwyn::Test {

/// Planes of a layout, each in an allocation of exactly its size, so that the address sanitizer sees any overrun.
class Picture {
public:
    static constexpr uint8_t kUntouched = 0xA5;

    /// Every byte starts as kUntouched. `padding` bytes follow each row.
    Picture(Video::PixelRow row, Video::Size size, uint32_t padding = 0);

    /// Random samples that are valid for the layout; the same for the same seed.
    static Picture noise(Video::PixelRow row, Video::Size size, uint32_t seed = 1);

    Video::PixelRow row() const { return row_; }
    Graphics::MemPlaneList planes() const;

    /// The planes, with their padding.
    std::vector<std::vector<uint8_t>> bytes;

private:
    Video::PixelRow row_;
    Graphics::MemPlaneList shape_;
};

} // namespace Tollerwyn::Test
