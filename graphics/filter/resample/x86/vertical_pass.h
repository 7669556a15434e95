#pragma once

#include "graphics/filter/resample/resample_kernels.h"

#include <array>
#include <cstring>
#include <immintrin.h>

// The vertical passes of both vector builds. A column is filtered alike whatever its channel, so samples stay in
// source order until their sums are stored. Then the channels of CbCr and of packed 4:2:2 go to runs of their own:
//
//     CbCr      Cb (a source width), Cr
//     Ycbcr422  Y (a source width), Cb (half of that), Cr
//
// `V` is a vector of 16-bit lanes, made of one or two 128-bit halves.

namespace Tollerwyn::Graphics::Resample {

// Internal linkage: the linker must not take code that was compiled for one instruction set for the other's.
namespace {

/// The byte shuffle that brings these lanes of a 128-bit half into order.
inline __m128i laneShuffle(const std::array<int16_t, 8>& lanes)
{
    const __m128i indices = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes.data()));
    return _mm_add_epi16(_mm_mullo_epi16(indices, _mm_set1_epi16(0x0202)), _mm_set1_epi16(0x0100));
}

/// What differs between the element kinds: how samples become operands, and where their sums go.
template <class V, ElementKind Kind>
class Samples {
public:
    using Vector = typename V::Type;
    static constexpr int32_t kBytes = bytesPerSample(Kind);
    static constexpr int32_t kPerElement = samplesPerElement(Kind);

    explicit Samples(const ElementFormat& format)
        : offset_(V::broadcast(static_cast<int16_t>(format.levels.offset))),
          shift_(_mm_cvtsi32_si128(format.levels.shift))
    {
        if constexpr (Kind == ElementKind::Ycbcr422) {
            const bool lumaFirst = format.order == PackedOrder::LumaFirst;
            const int lumaShift = lumaFirst ? 0 : 16;
            offset_ = V::repeat(_mm_set1_epi32(format.levels.offset << lumaShift));
            centre_ = V::repeat(_mm_set1_epi32(kChromaCentre8 << (16 - lumaShift)));
            neighbours_ = lumaFirst ? laneShuffle({0, 1, 4, 3, 2, 5, 6, 7}) : laneShuffle({0, 1, 2, 5, 4, 3, 6, 7});
            channels_ = lumaFirst ? laneShuffle({0, 2, 4, 6, 1, 5, 3, 7}) : laneShuffle({1, 3, 5, 7, 0, 4, 2, 6});
        } else if constexpr (kPerElement == 4) {
            neighbours_ = laneShuffle({0, 1, 2, 3, 4, 5, 6, 7});
        } else if constexpr (kPerElement == 2) {
            neighbours_ = laneShuffle({0, 1, 4, 5, 2, 3, 6, 7});
            channels_ = laneShuffle({0, 2, 4, 6, 1, 3, 5, 7});
        } else {
            neighbours_ = laneShuffle({0, 2, 4, 6, 1, 3, 5, 7});
        }
    }

    static Vector load(const uint8_t* row, int32_t sample)
    {
        return kBytes == 1 ? V::loadBytes(row + sample) : V::load(row + 2 * sample);
    }

    /// The averages of blocks of 2 by 2: down first, then across, each rounded up. `sample` counts halved samples.
    Vector loadHalved(const uint8_t* upper, const uint8_t* lower, int32_t sample) const
    {
        const auto columns = [&](int32_t at) {
            return V::shuffle(V::average(load(upper, at), load(lower, at)), V::repeat(neighbours_));
        };
        return V::averageQuarters(columns(2 * sample), columns(2 * sample + V::kLanes));
    }

    Vector operands(Vector samples) const
    {
        using enum ElementKind;
        if constexpr (Kind == Rgba8)
            return V::shiftLeft(samples, 7);
        else if constexpr (Kind == Luma8)
            return V::shiftLeft(V::subtractToZero(samples, offset_), 7);
        else if constexpr (Kind == Chroma8 || Kind == CbCr8)
            return V::halveSigned(V::shiftLeft(V::subtract(samples, offset_), 8));
        else if constexpr (Kind == Ycbcr422)
            return V::shiftLeft(V::subtract(V::subtractToZero(samples, offset_), centre_), 7);
        else if constexpr (Kind == Luma16)
            return V::halveUnsigned(V::subtractToZero(V::shiftLeft(samples, shift_), offset_));
        else
            return V::subtract(V::shiftLeft(samples, shift_), offset_);
    }

    /// Stores the sums from `sample` on, into an intermediate row for a source of `width` elements.
    void store(int16_t* row, int32_t width, int32_t sample, Vector sums) const
    {
        if constexpr (kPerElement != 2) {
            V::store(row + sample, sums);
        } else {
#pragma GCC unroll 2
            for (int32_t half = 0; half < V::kLanes / 8; ++half)
                storeChannels(row, width, sample / 2 + 4 * half, V::half(sums, half));
        }
    }

    /// Copies the values of the first `elements` between intermediate rows for sources of different widths.
    static void copy(int16_t* to, int32_t toWidth, const int16_t* from, int32_t fromWidth, int32_t elements)
    {
        const size_t bytes = sizeof(int16_t) * elements;
        std::memcpy(to, from, kPerElement == 4 ? 4 * bytes : bytes);
        if constexpr (Kind == ElementKind::Ycbcr422) {
            std::memcpy(to + toWidth, from + fromWidth, bytes / 2);
            std::memcpy(to + toWidth + toWidth / 2, from + fromWidth + fromWidth / 2, bytes / 2);
        } else if constexpr (kPerElement == 2) {
            std::memcpy(to + toWidth, from + fromWidth, bytes);
        }
    }

private:
    void storeChannels(int16_t* row, int32_t width, int32_t element, __m128i sums) const
    {
        alignas(16) int16_t values[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(values), _mm_shuffle_epi8(sums, channels_));
        std::memcpy(row + element, values, 4 * sizeof(int16_t));
        if constexpr (Kind == ElementKind::Ycbcr422) {
            std::memcpy(row + width + element / 2, values + 4, 2 * sizeof(int16_t));
            std::memcpy(row + width + width / 2 + element / 2, values + 6, 2 * sizeof(int16_t));
        } else {
            std::memcpy(row + width + element, values + 4, 4 * sizeof(int16_t));
        }
    }

    Vector offset_;
    Vector centre_{};
    __m128i shift_;
    __m128i neighbours_{}; ///< Sorts lanes into the left, then the right samples of the pairs that halving averages.
    __m128i channels_{};   ///< Sorts lanes by channel.
};

/// Makes `Rows` intermediate rows from one window of source rows, which it reads once.
template <class V, ElementKind Kind, bool Halving, int32_t Rows>
class VerticalKernel {
public:
    VerticalKernel(const ResampleState& state, int32_t row, const MemPlane& source)
        : samples_(state.format), source_(source), first_(state.vertical.firstIndex[row]),
          rowLength_(state.vertical.rowLength), weights_(state.vertical.weights.data() + row * rowLength_),
          endTap_(rowLength_)
    {
        // Not only for speed: the taps at the end may lie below the source.
        while (endTap_ > 0 && weighsNothing(endTap_ - 1))
            --endTap_;
        while (beginTap_ < endTap_ && weighsNothing(beginTap_))
            ++beginTap_;
    }

    void run(const IntermediateRows& intermediate) const
    {
        const int32_t count = source_.width / kStep * Traits::kPerElement;
        if (count < kBlock)
            return runNarrow(intermediate);

        const auto sourceRow = [this](int32_t y) { return source_.row(y); };
        // The last block is moved back to end with the row; it writes some values a second time.
        for (int32_t sample = 0; sample < count; sample += kBlock)
            filterBlock(intermediate, source_.width, sample + kBlock <= count ? sample : count - kBlock, sourceRow);
    }

private:
    using Traits = Samples<V, Kind>;
    using Vector = typename V::Type;
    static constexpr int32_t kStep = Halving ? 2 : 1;
    /// The sums of a block stay in registers, of which there are 16.
    static constexpr int32_t kVectors = 4;
    static constexpr int32_t kBlock = kVectors * V::kLanes;
    static constexpr int32_t kPrefetchBlocks = 4;

    bool weighsNothing(int32_t tap) const { return weights_[tap] == 0 && weights_[(Rows - 1) * rowLength_ + tap] == 0; }

    /// A row that is shorter than a block goes through buffers of a block's size.
    void runNarrow(const IntermediateRows& intermediate) const
    {
        constexpr int32_t kBlockWidth = kBlock / Traits::kPerElement;
        uint8_t padded[kStep][kStep * kBlock * Traits::kBytes] = {};
        int16_t values[Rows][kBlock];
        const size_t rowBytes = size_t{source_.bytesPerElement} * source_.width;
        filterBlock({.row = {values[0], values[Rows - 1]}}, kBlockWidth, 0, [&](int32_t y) {
            std::memcpy(padded[y % kStep], source_.row(y), rowBytes);
            return padded[y % kStep];
        });
        for (int32_t r = 0; r < Rows; ++r)
            Traits::copy(intermediate.row[r], source_.width, values[r], kBlockWidth, source_.width / kStep);
    }

    template <class SourceRow>
    void filterBlock(const IntermediateRows& to, int32_t width, int32_t sample, SourceRow sourceRow) const
    {
        Vector sums[Rows][kVectors] = {};
        for (int32_t tap = beginTap_; tap < endTap_; ++tap) {
            const uint8_t* upper = sourceRow(kStep * (first_ + tap));
            const uint8_t* lower = Halving ? sourceRow(kStep * (first_ + tap) + 1) : upper;
            prefetchAhead(upper, sample);
            if constexpr (Halving)
                prefetchAhead(lower, sample);
#pragma GCC unroll 4
            for (int32_t v = 0; v < kVectors; ++v) {
                const int32_t at = sample + v * V::kLanes;
                const Vector x =
                    samples_.operands(Halving ? samples_.loadHalved(upper, lower, at) : Traits::load(upper, at));
#pragma GCC unroll 2
                for (int32_t r = 0; r < Rows; ++r)
                    sums[r][v] = V::add(sums[r][v], V::weigh(x, V::broadcast(weights_[r * rowLength_ + tap])));
            }
        }
#pragma GCC unroll 2
        for (int32_t r = 0; r < Rows; ++r) {
#pragma GCC unroll 4
            for (int32_t v = 0; v < kVectors; ++v)
                samples_.store(to.row[r], width, sample + v * V::kLanes, sums[r][v]);
        }
    }

    /// A block reads a few bytes of each of many rows, more than the processor's prefetcher follows.
    static void prefetchAhead(const uint8_t* row, int32_t sample)
    {
        constexpr int32_t kBlockBytes = kBlock * kStep * Traits::kBytes;
        constexpr int32_t kLine = 64;
        // An address, not a pointer: it may lie past the end of the row, and a prefetch never faults.
        const uintptr_t ahead =
            reinterpret_cast<uintptr_t>(row) + (sample + kPrefetchBlocks * kBlock) * kStep * Traits::kBytes;
        for (int32_t line = 0; line < kBlockBytes; line += kLine)
            _mm_prefetch(reinterpret_cast<const char*>(ahead + line), _MM_HINT_T0);
    }

    Traits samples_;
    MemPlane source_;
    int32_t first_;
    int32_t rowLength_;
    const int16_t* weights_;
    int32_t beginTap_ = 0;
    int32_t endTap_;
};

template <class V, ElementKind Kind, bool Halving>
int32_t verticalPass(const ResampleState& state, int32_t row, const IntermediateRows& intermediate,
                     const MemPlane& source)
{
    if (intermediate.count >= 2 && state.vertical.firstIndex[row] == state.vertical.firstIndex[row + 1]) {
        VerticalKernel<V, Kind, Halving, 2>(state, row, source).run(intermediate);
        return 2;
    }
    VerticalKernel<V, Kind, Halving, 1>(state, row, source).run(intermediate);
    return 1;
}

} // namespace

} // namespace Tollerwyn::Graphics::Resample
