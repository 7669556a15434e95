#pragma once

#include "graphics/filter/resample/plane_resampler.h"
#include "graphics/filter/resample/resample_layout.h"
#include "graphics/transfer/result_code.h"

namespace Tollerwyn::Graphics::Resample {

/// Scales pictures of one layout from one size to another. Chroma planes are scaled as pictures of their own.
///
/// A call that fails writes nothing. It answers BadParameters for a wrong number of planes or too little scratch, and
/// ElementSizeMismatch for planes or a band that do not fit.
class ImageResampler {
public:
    /// Fails if a plane would be empty or larger than ResampleTable::kMaxSize. The features choose the kernels' build;
    /// without them, resamplerCpuFeatures() does.
    static std::optional<ImageResampler> create(Video::Size destination, Video::Size source,
                                                const ResampleLayout& layout, FilterSet set = FilterSet::Lanczos3,
                                                ResampleMode mode = ResampleMode::Plain,
                                                std::optional<CpuFeatures> features = std::nullopt);

    /// Makes the whole destination, with scratch of its own. One thread at a time.
    YCbCr::ResultCode process(const MemPlaneList& destination, const MemPlaneList& source);

    /// Several threads may make different bands at once, each with its own scratch.
    YCbCr::ResultCode processBand(const MemPlaneList& destination, const MemPlaneList& source,
                                  std::span<std::byte> scratch, const ResampleBand& band) const;
    size_t scratchSize() const;

private:
    ImageResampler(const ResampleLayout& layout, PlaneResampler first, std::optional<PlaneResampler> chroma);

    const PlaneResampler& resamplerOf(uint32_t plane) const { return plane == 0 ? first_ : *chroma_; }
    ResampleBand bandOf(uint32_t plane, const ResampleBand& band) const;

    ResampleLayout layout_;
    PlaneResampler first_;
    std::optional<PlaneResampler> chroma_;
    std::vector<std::byte> scratch_;
};

} // namespace Tollerwyn::Graphics::Resample
