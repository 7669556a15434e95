/*
 * Scales planes with scalar code. plainKernels picks the passes for a kind, and a pass runs
 * filterColumns or filterRow once for each channel. A Channel says where the samples lie in the
 * pixels and in the intermediate row; both passes must build it from the same state, or the second
 * reads values where the first wrote none. The sample types convert at the ends: input() brings a
 * sample to the scale of the sums, and output() brings a sum back to a sample.
 */
#include "graphics/filter/resample/resample_kernels.h"

#include <algorithm>
#include <cstring>

// The reference for the vector builds, with which it shares no arithmetic. Intermediate rows keep the channels of an
// element together; only packed 4:2:2 is split, into its luma and, a source width later, its pairs of Cb and Cr.

namespace Tollerwyn::Graphics::Resample {

namespace {

// One tap. A weight of kUnitWeight, 16384, halves the value, so two passes leave a quarter: an
// 8-bit sample of 100 with offset 0 enters as 12800, becomes 6400, then 3200, and (3200 + 16) >> 5
// is 100 again.
int32_t weigh(int32_t value, int32_t weight)
{
    return (value * weight + 16384) >> 15;
}

/// The offset, and what rounds the shift back down.
int32_t bias(PlaneLevels levels)
{
    // A shift of 6 adds 32, half of the step that is shifted away; a shift of 0 adds nothing.
    return levels.offset + (1 << levels.shift >> 1);
}

// For each type of sample: the value with which it enters the vertical pass, and the sample for a horizontal sum.

struct Unsigned8 {
    using Sample = uint8_t;
    // Samples below the offset count as zero. With offset 0 the largest result, 255 * 128 = 32640,
    // still fits the signed 16 bits of an intermediate value.
    static int32_t input(int32_t sample, PlaneLevels levels) { return std::max(sample - levels.offset, 0) * 128; }
    static Sample output(int32_t sum, PlaneLevels levels)
    {
        return static_cast<Sample>(std::min(std::max((sum + 16) >> 5, 0) + levels.offset, 255));
    }
};

struct Signed8 {
    using Sample = uint8_t;
    static int32_t input(int32_t sample, PlaneLevels levels)
    {
        // With an offset of 128, samples 0 and 255 become -128 and 127, and so -16384 and 16256.
        return static_cast<int8_t>(sample - levels.offset) * 128;
    }
    static Sample output(int32_t sum, PlaneLevels levels)
    {
        return static_cast<Sample>(std::clamp((sum + 16) >> 5, -128, 127) + levels.offset);
    }
};

struct Unsigned16 {
    using Sample = uint16_t;
    static int32_t input(int32_t sample, PlaneLevels levels)
    {
        // Halved to fit signed 16 bits: 65535 becomes 32767. With the quarter that the passes
        // leave, this makes an eighth, which output() undoes with 8 * sum.
        return std::max(static_cast<uint16_t>(sample << levels.shift) - levels.offset, 0) >> 1;
    }
    static Sample output(int32_t sum, PlaneLevels levels)
    {
        const int32_t lifted = std::max(8 * sum, 0) + static_cast<uint16_t>(bias(levels));
        return static_cast<Sample>(std::min(lifted, 65535) >> levels.shift);
    }
};

struct Signed16 {
    using Sample = uint16_t;
    static int32_t input(int32_t sample, PlaneLevels levels)
    {
        // Signed already, so it needs no halving, and output() multiplies by 4 alone.
        return static_cast<int16_t>((sample << levels.shift) - levels.offset);
    }
    static Sample output(int32_t sum, PlaneLevels levels)
    {
        const int32_t lifted = std::clamp(4 * sum, -32768, 32767) + bias(levels);
        return static_cast<Sample>(static_cast<uint16_t>(lifted) >> levels.shift);
    }
};

/// Where one channel lies in a row of pixels and in an intermediate row, in samples.
struct Channel {
    int32_t pixelStart;
    int32_t pixelStep;
    int32_t valueStart;
    int32_t valueStep;
    PlaneLevels levels;

    int32_t pixelIndex(int32_t element) const { return pixelStart + element * pixelStep; }
    int32_t valueIndex(int32_t element) const { return valueStart + element * valueStep; }
};

constexpr PlaneLevels kPackedChromaLevels{.offset = kChromaCentre8};

Channel packedLuma(const ResampleState& state)
{
    return {state.format.order == PackedOrder::LumaFirst ? 0 : 1, 2, 0, 1, state.format.levels};
}

/// `which` is 0 for Cb and 1 for Cr.
Channel packedChroma(const ResampleState& state, int32_t which)
{
    const int32_t cb = state.format.order == PackedOrder::LumaFirst ? 1 : 0;
    // For a source 8 wide, luma takes values 0 to 7, Cb 8, 10, 12, 14 and Cr 9, 11, 13, 15. Chroma
    // starts at the full source width also when halving leaves fewer luma values, since both
    // passes compute the start from the state.
    return {cb + 2 * which, 4, state.source.width + which, 2, kPackedChromaLevels};
}

Channel interleaved(const ResampleState& state, int32_t which)
{
    const int32_t channels = samplesPerElement(state.format.kind);
    return {which, channels, which, channels, state.format.levels};
}

template <class Sample>
int32_t sampleAt(const MemPlane& plane, int32_t row, int32_t index)
{
    Sample sample;
    std::memcpy(&sample, plane.row(row) + sizeof sample * index, sizeof sample);
    return sample;
}

template <class Sample>
int32_t blockAverage(const MemPlane& plane, int32_t row, const Channel& channel, int32_t element)
{
    // Two is half the divisor, so the average rounds to nearest: 1, 2, 2 and 2 give 9 >> 2 = 2.
    int32_t sum = 2;
    for (const int32_t y : {2 * row, 2 * row + 1}) {
        for (const int32_t x : {2 * element, 2 * element + 1})
            sum += sampleAt<Sample>(plane, y, channel.pixelIndex(x));
    }
    return sum >> 2;
}

/// `count` is the number of the channel's samples in a source row.
template <class Type, bool Halving>
void filterColumns(const ResampleTable& table, int32_t row, Channel channel, int32_t count, int16_t* values,
                   const MemPlane& source)
{
    using Sample = typename Type::Sample;
    // Counts halved rows when halving; blockAverage turns row r into source rows 2r and 2r + 1.
    const int32_t first = table.firstIndex[row];
    const int16_t* weights = table.weights.data() + row * table.rowLength;
    for (int32_t x = 0; x < (Halving ? count / 2 : count); ++x) {
        int32_t sum = 0;
        for (int32_t tap = 0; tap < table.tapsUsed; ++tap) {
            if (weights[tap] == 0)
                continue; // Its row may not exist.
            const int32_t sample = Halving ? blockAverage<Sample>(source, first + tap, channel, x)
                                           : sampleAt<Sample>(source, first + tap, channel.pixelIndex(x));
            sum += weigh(Type::input(sample, channel.levels), weights[tap]);
        }
        values[channel.valueIndex(x)] = static_cast<int16_t>(sum);
    }
}

template <class Type>
void filterRow(const ResampleTable& table, Channel channel, int32_t count, uint8_t* destination, const int16_t* values)
{
    for (int32_t x = 0; x < count; ++x) {
        const int16_t* weights = table.weights.data() + x * table.rowLength;
        int32_t sum = 0;
        // Weights of zero need no test here: the intermediate row has room behind the source's
        // samples, and such a tap adds 16384 >> 15 = 0.
        for (int32_t tap = 0; tap < table.tapsUsed; ++tap)
            sum += weigh(values[channel.valueIndex(table.firstIndex[x] + tap)], weights[tap]);
        const typename Type::Sample sample = Type::output(sum, channel.levels);
        std::memcpy(destination + sizeof sample * channel.pixelIndex(x), &sample, sizeof sample);
    }
}

// Makes one row at a time, into row[0], even if there is room for two; the caller goes on by the
// count returned.
template <class Type, bool Halving>
int32_t verticalPass(const ResampleState& state, int32_t row, const IntermediateRows& intermediate,
                     const MemPlane& source)
{
    for (int32_t which = 0; which < samplesPerElement(state.format.kind); ++which) {
        filterColumns<Type, Halving>(state.vertical, row, interleaved(state, which), source.width, intermediate.row[0],
                                     source);
    }
    return 1;
}

template <class Type>
void horizontalPass(const ResampleState& state, uint8_t* destination, const int16_t* intermediate)
{
    for (int32_t which = 0; which < samplesPerElement(state.format.kind); ++which) {
        filterRow<Type>(state.horizontal, interleaved(state, which), state.destination.width, destination,
                        intermediate);
    }
}

template <bool Halving>
int32_t packedVerticalPass(const ResampleState& state, int32_t row, const IntermediateRows& intermediate,
                           const MemPlane& source)
{
    int16_t* values = intermediate.row[0];
    const int32_t pairs = source.width / 2;
    filterColumns<Unsigned8, Halving>(state.vertical, row, packedLuma(state), 2 * pairs, values, source);
    for (const int32_t which : {0, 1})
        filterColumns<Signed8, Halving>(state.vertical, row, packedChroma(state, which), pairs, values, source);
    return 1;
}

void packedHorizontalPass(const ResampleState& state, uint8_t* destination, const int16_t* intermediate)
{
    // Whole pairs only: a destination 7 pixels wide gets 6, and its last pixel is not written.
    const int32_t pairs = state.destination.width / 2;
    filterRow<Unsigned8>(state.horizontal, packedLuma(state), 2 * pairs, destination, intermediate);
    for (const int32_t which : {0, 1})
        filterRow<Signed8>(state.horizontalChroma, packedChroma(state, which), pairs, destination, intermediate);
}

template <class Type>
constexpr ResampleKernels kKernelsOf{verticalPass<Type, false>, verticalPass<Type, true>, horizontalPass<Type>};

} // namespace

ResampleKernels plainKernels(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Rgba8:
    case ElementKind::Luma8:
        return kKernelsOf<Unsigned8>;
    case ElementKind::Chroma8:
    case ElementKind::CbCr8:
        return kKernelsOf<Signed8>;
    case ElementKind::Luma16:
        return kKernelsOf<Unsigned16>;
    case ElementKind::Chroma16:
    case ElementKind::CbCr16:
        return kKernelsOf<Signed16>;
    // Mixes unsigned luma and signed chroma in one plane, with a table for each, so it has passes
    // of its own.
    case ElementKind::Ycbcr422:
        return {packedVerticalPass<false>, packedVerticalPass<true>, packedHorizontalPass};
    }
    return {};
}

} // namespace Tollerwyn::Graphics::Resample
