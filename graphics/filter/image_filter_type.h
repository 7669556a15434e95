#pragma once

#include <cstdint>

namespace Tollerwyn::Video {

/// The work that a filter does: the bits of "ImageFilterTypes".
enum class ImageFilterType : int32_t {
    None = 0,
    Conversion = 1, ///< To another pixel format.
    Scaling = 2,
    Fit = 4, ///< Into a canvas of another shape.
};

constexpr ImageFilterType operator|(ImageFilterType a, ImageFilterType b)
{
    return ImageFilterType{static_cast<int32_t>(a) | static_cast<int32_t>(b)};
}

/// Whether `types` has every bit of `wanted`.
constexpr bool includes(ImageFilterType types, ImageFilterType wanted)
{
    return (types | wanted) == types;
}

} // namespace Tollerwyn::Video
