/*
 * Scales a plane by running a vertical and a horizontal pass over the rows of a band. create()
 * decides on halving, builds the weight tables for the sizes that follow from it, and fails if a
 * table cannot be built. run() makes intermediate rows in the caller's scratch and turns each into
 * a destination row; it checks nothing itself, so a caller asks fits() and scratchSize() first.
 */
#include "graphics/filter/resample/plane_resampler.h"

#include "graphics/filter/resample/kernel_selection.h"

#include <algorithm>
#include <memory>

namespace Tollerwyn::Graphics::Resample {

using Video::Size;

namespace {

constexpr size_t kRowAlignment = 64;

bool canHalve(Size destination, Size source, ElementKind kind)
{
    // Half of a packed row must still be whole pairs of pixels.
    const int32_t widthStep = kind == ElementKind::Ycbcr422 ? 4 : 2;
    // Halving must leave at least the destination's size: 1920 may be halved for 960 but not for
    // 961.
    return source.width % widthStep == 0 && source.height % 2 == 0 && source.width / 2 >= destination.width &&
           source.height / 2 >= destination.height;
}

bool hasShape(const MemPlane& plane, Size size, ElementKind kind)
{
    return plane.data && plane.size() == size && plane.bytesPerElement == static_cast<uint32_t>(bytesPerElement(kind));
}

} // namespace

std::optional<PlaneResampler> PlaneResampler::create(Size destination, Size source, ElementFormat format, FilterSet set,
                                                     ResampleMode mode, CpuFeatures features)
{
    const bool halving = mode == ResampleMode::Halving && canHalve(destination, source, format.kind);
    // The tables count halved inputs, while the state below keeps the full source size, which the
    // passes and the layout of the intermediate rows use.
    const Size inputs = halving ? Size{source.width / 2, source.height / 2} : source;
    auto vertical = buildResampleTable(destination.height, inputs.height, Direction::Vertical, set, mode);
    auto horizontal = buildResampleTable(destination.width, inputs.width, Direction::Horizontal, set, mode);
    if (!vertical || !horizontal)
        return std::nullopt;

    ResampleState state{format, source, destination, std::move(*vertical), std::move(*horizontal)};
    if (format.kind == ElementKind::Ycbcr422) {
        auto chroma = buildResampleTable(destination.width / 2, inputs.width / 2, Direction::Horizontal, set, mode);
        if (!chroma || source.width % 2 != 0)
            return std::nullopt;
        state.horizontalChroma = std::move(*chroma);
    }
    return PlaneResampler(std::move(state), halving, features);
}

// kernels_ takes the kind from state_, not from the parameter, which has been moved from by then;
// so state_ must stay declared before it.
PlaneResampler::PlaneResampler(ResampleState state, bool halving, CpuFeatures features)
    : state_(std::move(state)), kernels_(chooseKernels(state_.format.kind, features)), halving_(halving)
{}

size_t PlaneResampler::intermediateRowBytes() const
{
    const size_t elements = static_cast<size_t>(state_.source.width) + state_.horizontal.rowLength;
    const size_t bytes = elements * samplesPerElement(state_.format.kind) * sizeof(int16_t);
    // Rounded up so that the second row is aligned too: 216 bytes take 256.
    return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

size_t PlaneResampler::scratchSize() const
{
    return IntermediateRows::kMaxCount * intermediateRowBytes() + kRowAlignment;
}

bool PlaneResampler::fits(const MemPlane& destination, const MemPlane& source, const ResampleBand& band) const
{
    const ElementKind kind = state_.format.kind;
    // The sum is taken in 64 bits, since y + height could overflow 32.
    return hasShape(source, state_.source, kind) && hasShape(destination, state_.destination, kind) && band.x == 0 &&
           band.width == destination.width && band.y >= 0 && int64_t{band.y} + band.height <= destination.height;
}

void PlaneResampler::run(const MemPlane& destination, const MemPlane& source, std::span<std::byte> scratch,
                         const ResampleBand& band) const
{
    const size_t rowBytes = intermediateRowBytes();
    void* start = scratch.data();
    size_t room = scratch.size();
    // Aligning skips at most 63 bytes, which the extra kRowAlignment in scratchSize() covers.
    auto* values =
        static_cast<int16_t*>(std::align(kRowAlignment, IntermediateRows::kMaxCount * rowBytes, start, room));
    IntermediateRows intermediate{.row = {values, values + rowBytes / sizeof(int16_t)}};

    const VerticalPass verticalPass = halving_ ? kernels_.halvingVerticalPass : kernels_.verticalPass;
    const int32_t end = band.y + band.height;
    for (int32_t row = band.y; row < end;) {
        // One when a single row of the band is left, which tells a pass that can make two not to
        // go further.
        intermediate.count = std::min(IntermediateRows::kMaxCount, end - row);
        const int32_t made = verticalPass(state_, row, intermediate, source);
        for (int32_t i = 0; i < made; ++i, ++row)
            kernels_.horizontalPass(state_, destination.row(row), intermediate.row[i]);
    }
}

} // namespace Tollerwyn::Graphics::Resample
