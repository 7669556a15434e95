#pragma once

#include "graphics/filter/resample/resample_kernels.h"

#include <cstring>
#include <immintrin.h>

// The horizontal passes of both vector builds, in SSSE3. They read the intermediate rows of vertical_pass.h.

namespace Tollerwyn::Graphics::Resample {

// Internal linkage, as in vertical_pass.h.
namespace {

/// Applies a horizontal table to a run of intermediate values, a vector of sums at a time.
class RowFilter {
public:
    explicit RowFilter(const ResampleTable& table)
        : first_(table.firstIndex.data()), weights_(table.weights.data()), rowLength_(table.rowLength),
          tapsUsed_(table.tapsUsed)
    {}

    /// The sums of eight outputs of one channel, from an even output on.
    [[gnu::always_inline]] __m128i sumEight(const int16_t* run, ptrdiff_t output) const
    {
        if (rowLength_ == 2)
            return _mm_hadd_epi16(weighFourOfTwoTaps(run, output), weighFourOfTwoTaps(run, output + 4));

        __m128i products[8];
#pragma GCC unroll 8
        for (ptrdiff_t i = 0; i < 8; ++i)
            products[i] = weighEightTaps(run, output, i, 0);
        for (ptrdiff_t tap = 8; tap < rowLength_; tap += 8) {
#pragma GCC unroll 8
            for (ptrdiff_t i = 0; i < 8; ++i)
                products[i] = _mm_add_epi16(products[i], weighEightTaps(run, output, i, tap));
        }
        return fold64(fold32(fold16(products[0], products[1]), fold16(products[2], products[3])),
                      fold32(fold16(products[4], products[5]), fold16(products[6], products[7])));
    }

    /// The sums of two pixels of four channels, from an even output on.
    [[gnu::always_inline]] __m128i sumTwoPixels(const int16_t* pixels, ptrdiff_t output) const
    {
        // These spread weights 0 and 1, and weights 2 and 3, over the channels of their pixels.
        const __m128i spreadFirst = _mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3);
        const __m128i spreadSecond = _mm_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7);
        const auto weigh = [](__m128i twoPixels, __m128i weights, __m128i spread) {
            return _mm_mulhrs_epi16(twoPixels, _mm_shuffle_epi8(weights, spread));
        };
        const int16_t* window = pixels + 4 * first_[output];
        if (rowLength_ == 2) {
            const __m128i weights = _mm_loadu_si64(weightsOf(output));
            return fold64(weigh(load(window), weights, spreadFirst),
                          weigh(load(pixels + 4 * first_[output + 1]), weights, spreadSecond));
        }

        __m128i products[2] = {};
        for (ptrdiff_t tap = 0; tap < tapsUsed_; tap += 4) {
#pragma GCC unroll 2
            for (ptrdiff_t i = 0; i < 2; ++i) {
                const __m128i weights = _mm_loadu_si64(weightsOf(output + i) + tap);
                const __m128i fourTaps = _mm_add_epi16(weigh(load(window + 4 * tap), weights, spreadFirst),
                                                       weigh(load(window + 4 * tap + 8), weights, spreadSecond));
                products[i] = _mm_add_epi16(products[i], fourTaps);
            }
        }
        return fold64(products[0], products[1]);
    }

private:
    static __m128i load(const int16_t* from)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    }

    // Three rounds of these turn eight vectors into the eight sums of their lanes, faster than horizontal adds do.
    static __m128i fold16(__m128i a, __m128i b)
    {
        return _mm_add_epi16(_mm_unpacklo_epi16(a, b), _mm_unpackhi_epi16(a, b));
    }
    static __m128i fold32(__m128i a, __m128i b)
    {
        return _mm_add_epi16(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
    }
    static __m128i fold64(__m128i a, __m128i b)
    {
        return _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
    }

    const int16_t* weightsOf(ptrdiff_t output) const
    {
        return weights_ + output * rowLength_;
    }

    /// For output `group + i`, which shares its window with the other of its pair.
    __m128i weighEightTaps(const int16_t* run, ptrdiff_t group, ptrdiff_t i, ptrdiff_t tap) const
    {
        return _mm_mulhrs_epi16(load(run + first_[group + i / 2 * 2] + tap), load(weightsOf(group + i) + tap));
    }

    __m128i weighFourOfTwoTaps(const int16_t* run, ptrdiff_t output) const
    {
        const auto window = [&](ptrdiff_t i) {
            int32_t twoValues;
            std::memcpy(&twoValues, run + first_[output + i], sizeof twoValues);
            return twoValues;
        };
        return _mm_mulhrs_epi16(_mm_setr_epi32(window(0), window(1), window(2), window(3)), load(weightsOf(output)));
    }

    const uint16_t* first_;
    const int16_t* weights_;
    ptrdiff_t rowLength_;
    ptrdiff_t tapsUsed_;
};

/// Turns sums into samples. The 8-bit operations fill a vector from two vectors of sums.
class OutputLevels {
public:
    explicit OutputLevels(PlaneLevels levels)
        : offset8_(_mm_set1_epi8(static_cast<char>(levels.offset))),
          bias16_(_mm_set1_epi16(static_cast<int16_t>(levels.offset + (1 << levels.shift >> 1)))),
          shift_(_mm_cvtsi32_si128(levels.shift))
    {}

    __m128i unsigned8(__m128i a, __m128i b) const
    {
        return _mm_adds_epu8(_mm_packus_epi16(divideBy32(a), divideBy32(b)), offset8_);
    }

    __m128i signed8(__m128i a, __m128i b) const
    {
        return _mm_add_epi8(_mm_packs_epi16(divideBy32(a), divideBy32(b)), offset8_);
    }

    __m128i unsigned16(__m128i sums) const
    {
        const auto twice = [](__m128i a) { return _mm_adds_epu16(a, a); };
        const __m128i eightfold = twice(twice(twice(_mm_max_epi16(sums, _mm_setzero_si128()))));
        return _mm_srl_epi16(_mm_adds_epu16(eightfold, bias16_), shift_);
    }

    __m128i signed16(__m128i sums) const
    {
        const auto twice = [](__m128i a) { return _mm_adds_epi16(a, a); };
        return _mm_srl_epi16(_mm_add_epi16(twice(twice(sums)), bias16_), shift_);
    }

private:
    /// Rounded.
    static __m128i divideBy32(__m128i sums) { return _mm_mulhrs_epi16(sums, _mm_set1_epi16(32768 / 32)); }

    __m128i offset8_;
    __m128i bias16_;
    __m128i shift_;
};

/// Makes the elements of a destination row, one or two vectors of them at a time.
template <ElementKind Kind>
class HorizontalKernel {
public:
    static constexpr int32_t kVectors = Kind == ElementKind::CbCr16 || Kind == ElementKind::Ycbcr422 ? 2 : 1;

    HorizontalKernel(const ResampleState& state, const int16_t* intermediate)
        : filter_(state.horizontal), chromaFilter_(state.horizontalChroma), levels_(state.format.levels),
          lumaFirst_(state.format.order == PackedOrder::LumaFirst), values_(intermediate), width_(state.source.width)
    {}

    [[gnu::always_inline]] void make(__m128i (&out)[kVectors], ptrdiff_t x) const
    {
        using enum ElementKind;
        if constexpr (Kind == Rgba8) {
            out[0] = levels_.unsigned8(filter_.sumTwoPixels(values_, x), filter_.sumTwoPixels(values_, x + 2));
        } else if constexpr (Kind == Luma8) {
            out[0] = levels_.unsigned8(filter_.sumEight(values_, x), filter_.sumEight(values_, x + 8));
        } else if constexpr (Kind == Chroma8) {
            out[0] = levels_.signed8(filter_.sumEight(values_, x), filter_.sumEight(values_, x + 8));
        } else if constexpr (Kind == Luma16) {
            out[0] = levels_.unsigned16(filter_.sumEight(values_, x));
        } else if constexpr (Kind == Chroma16) {
            out[0] = levels_.signed16(filter_.sumEight(values_, x));
        } else if constexpr (Kind == CbCr8) {
            out[0] = chromaPairs(levels_, filter_.sumEight(values_, x), filter_.sumEight(values_ + width_, x));
        } else if constexpr (Kind == CbCr16) {
            const __m128i cb = levels_.signed16(filter_.sumEight(values_, x));
            const __m128i cr = levels_.signed16(filter_.sumEight(values_ + width_, x));
            out[0] = _mm_unpacklo_epi16(cb, cr);
            out[1] = _mm_unpackhi_epi16(cb, cr);
        } else {
            const __m128i luma = levels_.unsigned8(filter_.sumEight(values_, x), filter_.sumEight(values_, x + 8));
            const __m128i chroma =
                chromaPairs(OutputLevels({kChromaCentre8}), chromaFilter_.sumEight(values_ + width_, x / 2),
                            chromaFilter_.sumEight(values_ + width_ + width_ / 2, x / 2));
            out[0] = lumaFirst_ ? _mm_unpacklo_epi8(luma, chroma) : _mm_unpacklo_epi8(chroma, luma);
            out[1] = lumaFirst_ ? _mm_unpackhi_epi8(luma, chroma) : _mm_unpackhi_epi8(chroma, luma);
        }
    }

private:
    static __m128i chromaPairs(const OutputLevels& levels, __m128i cb, __m128i cr)
    {
        return levels.signed8(_mm_unpacklo_epi16(cb, cr), _mm_unpackhi_epi16(cb, cr));
    }

    RowFilter filter_;
    RowFilter chromaFilter_;
    OutputLevels levels_;
    bool lumaFirst_;
    const int16_t* values_;
    ptrdiff_t width_;
};

template <ElementKind Kind>
void horizontalPass(const ResampleState& state, uint8_t* destination, const int16_t* intermediate)
{
    const HorizontalKernel<Kind> kernel(state, intermediate);
    __m128i group[HorizontalKernel<Kind>::kVectors];
    constexpr ptrdiff_t kElementBytes = bytesPerElement(Kind);
    constexpr ptrdiff_t kGroupWidth = sizeof group / kElementBytes;
    static_assert(ResampleTable::kOutputGroup % kGroupWidth == 0);

    const ptrdiff_t width = Kind == ElementKind::Ycbcr422 ? state.destination.width / 2 * 2 : state.destination.width;
    for (ptrdiff_t x = 0; x < width; x += kGroupWidth) {
        kernel.make(group, x);
        if (x + kGroupWidth <= width)
            std::memcpy(destination + x * kElementBytes, group, sizeof group);
        else
            std::memcpy(destination + x * kElementBytes, group, (width - x) * kElementBytes);
    }
}

} // namespace

} // namespace Tollerwyn::Graphics::Resample
