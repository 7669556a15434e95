#pragma once

#include "graphics/filter/resample/element_kind.h"

namespace Tollerwyn::Graphics::Resample {

/// How many pixels share a chroma sample, across and down: 1, 2 or 4.
struct Subsampling {
    int32_t x = 1;
    int32_t y = 1;
};

/// The planes of a picture, as the resampler sees them.
struct ResampleLayout {
    uint32_t planeCount = 1;
    Subsampling subsampling;
    ElementFormat first;  ///< Of plane 0.
    ElementFormat chroma; ///< Of the other planes.

    static constexpr ResampleLayout rgba() { return {1, {1, 1}, {ElementKind::Rgba8}}; }

    static constexpr ResampleLayout packed422(PackedOrder order, uint8_t black)
    {
        return {1, {2, 1}, {ElementKind::Ycbcr422, {black}, order}};
    }

    static constexpr ResampleLayout biplanar(Subsampling subsampling, uint8_t black)
    {
        return {2, subsampling, {ElementKind::Luma8, {black}}, {ElementKind::CbCr8, {kChromaCentre8}}};
    }

    static constexpr ResampleLayout planar(Subsampling subsampling, uint8_t black)
    {
        return {3, subsampling, {ElementKind::Luma8, {black}}, {ElementKind::Chroma8, {kChromaCentre8}}};
    }

    static constexpr ResampleLayout biplanar16(Subsampling subsampling, PlaneLevels luma)
    {
        return {2, subsampling, {ElementKind::Luma16, luma}, {ElementKind::CbCr16, {kChromaCentre16, luma.shift}}};
    }

    static constexpr ResampleLayout planar16(Subsampling subsampling, PlaneLevels luma)
    {
        return {3, subsampling, {ElementKind::Luma16, luma}, {ElementKind::Chroma16, {kChromaCentre16, luma.shift}}};
    }
};

} // namespace Tollerwyn::Graphics::Resample
