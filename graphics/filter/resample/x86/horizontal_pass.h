/*
 * Turns one intermediate row of 16-bit values into one destination row. horizontalPass fixes the
 * row length at compile time where it can and calls filterRow, which has a HorizontalKernel make
 * groups of elements until the width is covered. The kernel gets its sums from RowFilter, which
 * applies the table's windows, and hands them to OutputLevels to be scaled, offset and clamped.
 * Outputs are worked in pairs, and with rows longer than two both use the even output's window, so
 * the table must have paired them.
 */
#pragma once

#include "graphics/filter/resample/resample_kernels.h"

#include <cstring>
#include <immintrin.h>

// The horizontal passes of both vector builds, in SSSE3; the AVX2 build weighs long rows 16 taps at a time. They read
// the intermediate rows of vertical_pass.h.

namespace Tollerwyn::Graphics::Resample {

// Internal linkage, as in vertical_pass.h.
namespace {

constexpr ptrdiff_t kAnyRowLength = 0;

/// Applies a horizontal table to a run of intermediate values, a vector of sums at a time. `Wide` weighs 16 taps at
/// once with AVX2; the sums are the same, since they wrap.
template <ptrdiff_t RowLength, bool Wide>
class RowFilter {
public:
    // Keeps pointers into the table's arrays, so the table must outlive the filter and keep its
    // arrays in place.
    explicit RowFilter(const ResampleTable& table)
        : first_(table.firstIndex.data()), weights_(table.weights.data()), rowLength_(table.rowLength),
          tapsUsed_(table.tapsUsed)
    {}

    /// The sums of eight outputs of one channel, from an even output on.
    [[gnu::always_inline]] __m128i sumEight(const int16_t* run, ptrdiff_t output) const
    {
        // Each argument holds two products for each of four outputs, side by side, and one
        // horizontal add turns them into eight sums in order.
        if (rowLength() == 2)
            return _mm_hadd_epi16(weighFourOfTwoTaps(run, output), weighFourOfTwoTaps(run, output + 4));

        if constexpr (Wide) {
            const __m256i sums = fold64(fold32(weighPairWide(run, output), weighPairWide(run, output + 2)),
                                        fold32(weighPairWide(run, output + 4), weighPairWide(run, output + 6)));
            return _mm_add_epi16(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        }
        // weighPair leaves the lanes as outputs 0 1 0 1 0 1 0 1, fold32 as 0 1 2 3 0 1 2 3, and
        // fold64 as 0 to 7, each complete.
        return fold64(fold32(weighPair(run, output), weighPair(run, output + 2)),
                      fold32(weighPair(run, output + 4), weighPair(run, output + 6)));
    }

    /// The sums of two pixels of four channels, from an even output on.
    [[gnu::always_inline]] __m128i sumTwoPixels(const int16_t* pixels, ptrdiff_t output) const
    {
        // These spread weights 0 and 1, and weights 2 and 3, over the channels of their pixels.
        const __m128i spreadFirst = _mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3);
        const __m128i spreadSecond = _mm_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7);
        // The multiplication rounds as (value * weight + 16384) >> 15, as a tap of the plain build
        // does.
        const auto weigh = [](__m128i twoPixels, __m128i weights, __m128i spread) {
            return _mm_mulhrs_epi16(twoPixels, _mm_shuffle_epi8(weights, spread));
        };
        const int16_t* window = pixels + 4 * first_[output];
        if (rowLength() == 2) {
            // With rows of two, these 64 bits hold the weights of both outputs: weights 0 and 1
            // are this output's, 2 and 3 the next one's. Each output has a first index of its own
            // here.
            const __m128i weights = _mm_loadu_si64(weightsOf(output));
            return fold64(weigh(load(window), weights, spreadFirst),
                          weigh(load(pixels + 4 * first_[output + 1]), weights, spreadSecond));
        }

        if constexpr (Wide) {
            // The lower half of a load holds the pixels of taps 0 and 1, the upper half those of 2
            // and 3, so each needs its own spread of the same four weights.
            const __m256i spread = _mm256_setr_m128i(spreadFirst, spreadSecond);
            __m256i products[2] = {};
            // Goes up in fours, past tapsUsed_ if need be: with 6 taps used it reads 8 weights, so
            // the row length must be a multiple of four.
            for (ptrdiff_t tap = 0; tap < tapsUsed_; tap += 4) {
                const __m256i fourTaps = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 4 * tap));
#pragma GCC unroll 2
                for (ptrdiff_t i = 0; i < 2; ++i) {
                    const __m256i weights = _mm256_broadcastq_epi64(_mm_loadu_si64(weightsOf(output + i) + tap));
                    products[i] = _mm256_add_epi16(products[i],
                                                   _mm256_mulhrs_epi16(fourTaps, _mm256_shuffle_epi8(weights, spread)));
                }
            }
            const auto halves = [](__m256i a) {
                return _mm_add_epi16(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
            };
            return fold64(halves(products[0]), halves(products[1]));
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
    // The same, within each half.
    static __m256i fold16(__m256i a, __m256i b)
    {
        return _mm256_add_epi16(_mm256_unpacklo_epi16(a, b), _mm256_unpackhi_epi16(a, b));
    }
    static __m256i fold32(__m256i a, __m256i b)
    {
        return _mm256_add_epi16(_mm256_unpacklo_epi32(a, b), _mm256_unpackhi_epi32(a, b));
    }
    static __m256i fold64(__m256i a, __m256i b)
    {
        return _mm256_add_epi16(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
    }

    ptrdiff_t rowLength() const
    {
        // A fixed RowLength makes this a constant, so the compiler can drop the test for two taps
        // and unroll the loops.
        return RowLength == kAnyRowLength ? rowLength_ : RowLength;
    }
    const int16_t* weightsOf(ptrdiff_t output) const
    {
        return weights_ + output * rowLength();
    }

    /// Four partial sums for each output of a pair, in alternating lanes.
    [[gnu::always_inline]] __m128i weighPair(const int16_t* run, ptrdiff_t output) const
    {
        // The weights are read below through __m128i pointers, which needs 16-byte alignment. The
        // array starts aligned by operator new, and row lengths that are multiples of 8 weights
        // keep each row so.
        static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= sizeof(__m128i), "Rows of 8 weights must be aligned");
        const auto* even = reinterpret_cast<const __m128i*>(weightsOf(output));
        const auto* odd = reinterpret_cast<const __m128i*>(weightsOf(output + 1));
        // The odd output's own first index is not read: the table must have given it the even
        // one's.
        const int16_t* window = run + first_[output];
        const ptrdiff_t groups = rowLength() / 8;
        __m128i products[2] = {};
#pragma GCC unroll 2
        for (ptrdiff_t group = 0; group < groups; ++group) {
            const __m128i values = load(window + 8 * group);
            products[0] = _mm_add_epi16(products[0], _mm_mulhrs_epi16(values, even[group]));
            products[1] = _mm_add_epi16(products[1], _mm_mulhrs_epi16(values, odd[group]));
        }
        return fold16(products[0], products[1]);
    }

    /// As weighPair, with the partial sums of 16 taps in the two halves.
    [[gnu::always_inline]] __m256i weighPairWide(const int16_t* run, ptrdiff_t output) const
    {
        // Unaligned, since a row of 8 or 24 weights can leave the next one off a 32-byte boundary.
        const auto load256 = [](const int16_t* from) {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        };
        const int16_t* even = weightsOf(output);
        const int16_t* odd = weightsOf(output + 1);
        const int16_t* window = run + first_[output];
        __m256i products[2] = {};
        ptrdiff_t tap = 0;
        for (; tap + 16 <= rowLength(); tap += 16) {
            const __m256i values = load256(window + tap);
            products[0] = _mm256_add_epi16(products[0], _mm256_mulhrs_epi16(values, load256(even + tap)));
            products[1] = _mm256_add_epi16(products[1], _mm256_mulhrs_epi16(values, load256(odd + tap)));
        }
        // A row of 24 has eight weights left after one round. Another load of 16 would take in the
        // next output's weights; the zeroed upper half adds nothing instead.
        if (tap < rowLength()) {
            // The last eight, in the lower half.
            const auto lower = [](const int16_t* from) { return _mm256_zextsi128_si256(load(from)); };
            const __m256i values = lower(window + tap);
            products[0] = _mm256_add_epi16(products[0], _mm256_mulhrs_epi16(values, lower(even + tap)));
            products[1] = _mm256_add_epi16(products[1], _mm256_mulhrs_epi16(values, lower(odd + tap)));
        }
        return fold16(products[0], products[1]);
    }

    __m128i weighFourOfTwoTaps(const int16_t* run, ptrdiff_t output) const
    {
        // The two neighbouring values of an output's window, copied as one 32-bit lane. Its two
        // weights fall into the same lane, since one load covers the rows of four outputs.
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
    // A 16-bit offset loses its high byte in offset8_, which does not matter: the 16-bit
    // operations use bias16_ and shift_ alone.
    explicit OutputLevels(PlaneLevels levels)
        : offset8_(_mm_set1_epi8(static_cast<char>(levels.offset))),
          bias16_(_mm_set1_epi16(static_cast<int16_t>(levels.offset + (1 << levels.shift >> 1)))),
          shift_(_mm_cvtsi32_si128(levels.shift))
    {}

    __m128i unsigned8(__m128i a, __m128i b) const
    {
        // Packing clamps at 0 before the offset is added, and the add stops at 255. With offset
        // 16, a sum of 7008 gives 219 and then 235.
        return _mm_adds_epu8(_mm_packus_epi16(divideBy32(a), divideBy32(b)), offset8_);
    }

    __m128i signed8(__m128i a, __m128i b) const
    {
        // Packing clamps to -128 to 127, and the add may wrap: with offset 128, -128 becomes 0 and
        // 127 becomes 255.
        return _mm_add_epi8(_mm_packs_epi16(divideBy32(a), divideBy32(b)), offset8_);
    }

    __m128i unsigned16(__m128i sums) const
    {
        const auto twice = [](__m128i a) { return _mm_adds_epu16(a, a); };
        // Negative sums go to zero first, since unsigned adds would take them for large values.
        // Each doubling stops at 65535: 8192 runs through 16384 and 32768 to 65535.
        const __m128i eightfold = twice(twice(twice(_mm_max_epi16(sums, _mm_setzero_si128()))));
        return _mm_srl_epi16(_mm_adds_epu16(eightfold, bias16_), shift_);
    }

    __m128i signed16(__m128i sums) const
    {
        // Saturates, so that a sum of 10000 ends at 32767 and not, wrapped, at -25536.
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
template <ElementKind Kind, ptrdiff_t RowLength, bool Wide>
class HorizontalKernel {
public:
    static constexpr int32_t kVectors = Kind == ElementKind::CbCr16 || Kind == ElementKind::Ycbcr422 ? 2 : 1;

    HorizontalKernel(const ResampleState& state, const int16_t* intermediate)
        : filter_(state.horizontal), chromaFilter_(state.horizontalChroma), levels_(state.format.levels),
          lumaFirst_(state.format.order == PackedOrder::LumaFirst), values_(intermediate), width_(state.source.width)
    {}

    // x must be a multiple of the group width in filterRow, which keeps it even, as the row
    // filters need.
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
            // The two channels lie apart in the intermediate row: Cb from 0, Cr from the full
            // source width on.
            out[0] = chromaPairs(levels_, filter_.sumEight(values_, x), filter_.sumEight(values_ + width_, x));
        } else if constexpr (Kind == CbCr16) {
            const __m128i cb = levels_.signed16(filter_.sumEight(values_, x));
            const __m128i cr = levels_.signed16(filter_.sumEight(values_ + width_, x));
            out[0] = _mm_unpacklo_epi16(cb, cr);
            out[1] = _mm_unpackhi_epi16(cb, cr);
        } else {
            const __m128i luma = levels_.unsigned8(filter_.sumEight(values_, x), filter_.sumEight(values_, x + 8));
            // Two pixels share a chroma pair, so the 16 pixels from x take chroma outputs x / 2 to
            // x / 2 + 7. levels_ is for luma, hence the separate centre.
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

    RowFilter<RowLength, Wide> filter_;
    // Read only for Ycbcr422; for other kinds its table is empty.
    RowFilter<RowLength, Wide> chromaFilter_;
    OutputLevels levels_;
    bool lumaFirst_;
    const int16_t* values_;
    ptrdiff_t width_;
};

template <ElementKind Kind, ptrdiff_t RowLength, bool Wide>
void filterRow(const ResampleState& state, uint8_t* destination, const int16_t* intermediate)
{
    using Kernel = HorizontalKernel<Kind, RowLength, Wide>;
    const Kernel kernel(state, intermediate);
    __m128i group[Kernel::kVectors];
    constexpr ptrdiff_t kElementBytes = bytesPerElement(Kind);
    constexpr ptrdiff_t kGroupWidth = sizeof group / kElementBytes;
    // The last group may go past the width, but not past the table, whose outputs are filled up to
    // a multiple of 16: a Luma8 width of 20 makes outputs 16 to 31.
    static_assert(ResampleTable::kOutputGroup % kGroupWidth == 0);

    const ptrdiff_t width = Kind == ElementKind::Ycbcr422 ? state.destination.width / 2 * 2 : state.destination.width;
    for (ptrdiff_t x = 0; x < width; x += kGroupWidth) {
        kernel.make(group, x);
        // From the last group only the bytes inside the row are copied: 4 of 16 for a Luma8 width
        // of 20.
        if (x + kGroupWidth <= width)
            std::memcpy(destination + x * kElementBytes, group, sizeof group);
        else
            std::memcpy(destination + x * kElementBytes, group, (width - x) * kElementBytes);
    }
}

template <ElementKind Kind, bool Wide>
void horizontalPass(const ResampleState& state, uint8_t* destination, const int16_t* intermediate)
{
    // Enlarging and mild shrinking have rows so short that looping over them would take as long as the arithmetic.
    const int32_t rowLength = state.horizontal.rowLength;
    // One RowLength serves both filters, so for packed 4:2:2 it can be fixed only if luma and
    // chroma rows are equally long.
    if (Kind != ElementKind::Ycbcr422 || state.horizontalChroma.rowLength == rowLength) {
        if (rowLength == 8)
            return filterRow<Kind, 8, false>(state, destination, intermediate);
        if (rowLength == 16)
            return filterRow<Kind, 16, Wide>(state, destination, intermediate);
    }
    filterRow<Kind, kAnyRowLength, Wide>(state, destination, intermediate);
}

} // namespace

} // namespace Tollerwyn::Graphics::Resample
