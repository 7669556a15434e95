/*
 * Scales a picture with one plane resampler for the first plane and, where the layout has more, a
 * second one that the chroma planes share. create() makes what the layout needs or fails as a
 * whole. processBand() checks the planes and then runs them in turn over the same scratch memory;
 * process() does this for the whole destination.
 */
#include "graphics/filter/resample/image_resampler.h"

#include "graphics/filter/resample/kernel_selection.h"

#include <algorithm>

namespace Tollerwyn::Graphics::Resample {

using Video::Size;
using YCbCr::ResultCode;

std::optional<ImageResampler> ImageResampler::create(Size destination, Size source, const ResampleLayout& layout,
                                                     FilterSet set, ResampleMode mode,
                                                     std::optional<CpuFeatures> chosen)
{
    const CpuFeatures features = chosen.value_or(resamplerCpuFeatures());
    auto first = PlaneResampler::create(destination, source, layout.first, set, mode, features);
    if (!first)
        return std::nullopt;
    if (layout.planeCount == 1)
        return ImageResampler(layout, std::move(*first), std::nullopt);

    // For 2 by 2 subsampling, 1920 by 1080 gives chroma of 960 by 540. The division rounds down,
    // so a width of 1 gives an empty plane, and create() fails.
    const auto chromaSize = [&](Size size) {
        return Size{size.width / layout.subsampling.x, size.height / layout.subsampling.y};
    };
    auto chroma =
        PlaneResampler::create(chromaSize(destination), chromaSize(source), layout.chroma, set, mode, features);
    if (!chroma)
        return std::nullopt;
    return ImageResampler(layout, std::move(*first), std::move(chroma));
}

ImageResampler::ImageResampler(const ResampleLayout& layout, PlaneResampler first, std::optional<PlaneResampler> chroma)
    : layout_(layout), first_(std::move(first)), chroma_(std::move(chroma))
{}

ResultCode ImageResampler::process(const MemPlaneList& destination, const MemPlaneList& source)
{
    // The size stays the same between calls, so the buffer is normally allocated only once.
    scratch_.resize(scratchSize());
    return processBand(destination, source, scratch_, ResampleBand::of(destination[0].size()));
}

ResultCode ImageResampler::processBand(const MemPlaneList& destination, const MemPlaneList& source,
                                       std::span<std::byte> scratch, const ResampleBand& band) const
{
    if (destination.count != layout_.planeCount || source.count != layout_.planeCount || scratch.size() < scratchSize())
        return ResultCode::BadParameters;
    // The checks need a loop of their own: if they were merged with the run below, a chroma plane
    // that does not fit would be found after luma was written.
    for (uint32_t plane = 0; plane < layout_.planeCount; ++plane) {
        if (!resamplerOf(plane).fits(destination[plane], source[plane], bandOf(plane, band)))
            return ResultCode::ElementSizeMismatch;
    }
    for (uint32_t plane = 0; plane < layout_.planeCount; ++plane)
        resamplerOf(plane).run(destination[plane], source[plane], scratch, bandOf(plane, band));
    return ResultCode::Ok;
}

size_t ImageResampler::scratchSize() const
{
    // Planes run one after the other, so the larger need is enough for both.
    return std::max(first_.scratchSize(), chroma_ ? chroma_->scratchSize() : 0);
}

ResampleBand ImageResampler::bandOf(uint32_t plane, const ResampleBand& band) const
{
    if (plane == 0)
        return band;
    // By both edges, so that bands which meet between two rows of a chroma sample leave no row out.
    const auto [across, down] = layout_.subsampling;
    // With two rows to a chroma sample, bands of rows 0 to 2 and 3 to 5 get chroma rows 0 and 1 to
    // 2. Halving each height of 3 instead would give one row each and lose the last.
    const int32_t top = band.y / down;
    return {band.x / across, top, band.width / across, (band.y + band.height) / down - top};
}

} // namespace Tollerwyn::Graphics::Resample
