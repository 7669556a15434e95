#pragma once

#include <cstdint>

namespace Tollerwyn::Graphics::Resample {

/// What the elements of a plane are.
enum class ElementKind {
    Rgba8, ///< Four bytes that are treated alike, so any channel order.
    Luma8,
    Chroma8,
    Luma16,
    Chroma16,
    CbCr8,
    CbCr16,
    Ycbcr422, ///< Two bytes: a luma sample and, in turn, Cb or Cr.
};

/// How samples stand to the zero of the filter. Luma below its black level is filtered as black.
struct PlaneLevels {
    uint16_t offset = 0; ///< After the shift: the black level of luma, or the centre of chroma.
    uint16_t shift = 0;  ///< Brings the samples of a 16-bit kind to the top of their word.
};

inline constexpr uint16_t kChromaCentre8 = 128;
inline constexpr uint16_t kChromaCentre16 = 32768;

/// The order of the four bytes of two Ycbcr422 elements.
enum class PackedOrder {
    LumaFirst, ///< Y0 Cb Y1 Cr
    CbFirst,   ///< Cb Y0 Cr Y1
};

/// All that the passes need to know of the samples of a plane.
struct ElementFormat {
    ElementKind kind = ElementKind::Rgba8;
    PlaneLevels levels; ///< For Ycbcr422, those of luma.
    PackedOrder order = PackedOrder::LumaFirst;
};

constexpr int32_t bytesPerSample(ElementKind kind)
{
    return kind == ElementKind::Luma16 || kind == ElementKind::Chroma16 || kind == ElementKind::CbCr16 ? 2 : 1;
}

constexpr int32_t samplesPerElement(ElementKind kind)
{
    if (kind == ElementKind::Rgba8)
        return 4;
    return kind == ElementKind::CbCr8 || kind == ElementKind::CbCr16 || kind == ElementKind::Ycbcr422 ? 2 : 1;
}

constexpr int32_t bytesPerElement(ElementKind kind)
{
    return bytesPerSample(kind) * samplesPerElement(kind);
}

} // namespace Tollerwyn::Graphics::Resample
