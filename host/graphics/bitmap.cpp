/*
 * Copies a rectangle of one bitmap into another, scaling it if the sizes differ. drawScaled()
 * clips the target area, then has makeTaps() compute fixed-point weights for each axis. For each
 * target row, filterColumns() blends source rows into one line of 16-bit channels, and filterRow()
 * blends that line into pixels. The line buffer and the weights must match in size and precision
 * across these functions, as the SIMD code reads and writes beyond the last pixel.
 */
#include "host/graphics/bitmap.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace Tollerwyn::Host {

namespace {

// A weight of 1 is 16384, which fits an int16_t. A full channel leaves the vertical pass as 255 *
// 64 = 16320, which fits one too, and the horizontal sum of at most about 16320 * 16384 stays
// within 32 bits.
constexpr int kWeightBits = 14;
/// The vertical pass keeps this many bits below the 8-bit value.
constexpr int kFractionBits = 6;

/// For each output sample along one axis: where its taps begin, and their weights. Taps come in pairs.
struct Taps {
    int count;
    std::vector<int> first;
    std::vector<int16_t> weights;

    __m128i pair(int output, int tap) const
    {
        // Repeats two neighbouring weights in all four lanes, as _mm_madd_epi16 wants them. The
        // first is cast to unsigned so that a sign could not spread into the second.
        const int16_t* weight = &weights[static_cast<size_t>(output) * count + tap];
        return _mm_set1_epi32(static_cast<uint16_t>(weight[0]) | weight[1] << 16);
    }
};

/// The taps of outputs `begin` to `begin + length` when `inputs` samples become `outputs`.
Taps makeTaps(int inputs, int outputs, int begin, int length)
{
    const double step = static_cast<double>(inputs) / outputs;
    // Enlarging blends the two nearest samples. Shrinking widens the triangle to the step, so that
    // every input sample counts. The tap count is even because the filters take two at a time.
    const double radius = std::max(step, 1.0);
    Taps taps{2 * static_cast<int>(std::ceil(radius))};
    for (int output = begin; output < begin + length; ++output) {
        const double centre = (output + 0.5) * step - 0.5;
        // From 4 samples to 2, output 0 has its centre at 0.5 and a radius of 2. Its first tap
        // would be -1 and is moved to 0, and the weights 1.5, 1.5, 0.5 and 0 become 7022, 7021,
        // 2341 and 0.
        const int first = std::clamp(static_cast<int>(std::floor(centre - radius)) + 1, 0, inputs - 1);
        const auto weightOf = [&](int input) {
            return input < inputs ? std::max(0.0, radius - std::abs(input - centre)) : 0.0;
        };
        // Dividing by the total makes up for samples missing at the edges. It is never zero, since
        // the nearest sample lies at most half a sample away and the radius is at least 1.
        double total = 0;
        for (int tap = 0; tap < taps.count; ++tap)
            total += weightOf(first + tap);
        // Rounding the running sum makes the weights add up to exactly one.
        double sum = 0;
        long given = 0;
        for (int tap = 0; tap < taps.count; ++tap) {
            sum += weightOf(first + tap);
            const long upToHere = std::lround(sum / total * (1 << kWeightBits));
            taps.weights.push_back(static_cast<int16_t>(upToHere - given));
            given = upToHere;
        }
        taps.first.push_back(first);
    }
    return taps;
}

/// Four pixels, or the fewer that are left in the row.
__m128i loadPixels(const Argb* pixels, int left)
{
    // A full load near the end of a row would read beyond it, so the last one to three pixels are
    // fetched singly.
    if (left >= 4)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    return _mm_setr_epi32(static_cast<int>(pixels[0]), static_cast<int>(left > 1 ? pixels[1] : 0),
                          static_cast<int>(left > 2 ? pixels[2] : 0), 0);
}

void filterColumns(const Bitmap& source, const Rect& from, const Taps& taps, int output, int16_t* line)
{
    const __m128i zero = _mm_setzero_si128();
    const auto rowOf = [&](int tap) {
        // Taps past the last row weigh nothing, but their row is still read, so it is held to one
        // that exists.
        return source.row(from.y + std::min(taps.first[output] + tap, from.height - 1)) + from.x;
    };
    // The passes below add to the line. The last block of four may write up to three pixels past
    // the width, hence the extra room.
    std::fill_n(line, 4 * (from.width + 3), int16_t{0});
    for (int tap = 0; tap < taps.count; tap += 2) {
        const Argb* upper = rowOf(tap);
        const Argb* lower = rowOf(tap + 1);
        const __m128i weights = taps.pair(output, tap);
        const auto weigh = [&](__m128i pairs) {
            // Multiplies the upper and lower row's value of each channel by their weights and adds
            // them, then shifts by 8 to leave the 6 fraction bits.
            return _mm_srai_epi32(_mm_madd_epi16(pairs, weights), kWeightBits - kFractionBits);
        };
        const auto addTo = [&](int16_t* sums, __m128i bytePairs) {
            auto* place = reinterpret_cast<__m128i*>(sums);
            const __m128i two =
                _mm_packs_epi32(weigh(_mm_unpacklo_epi8(bytePairs, zero)), weigh(_mm_unpackhi_epi8(bytePairs, zero)));
            _mm_storeu_si128(place, _mm_add_epi16(_mm_loadu_si128(place), two));
        };
        for (int x = 0; x < from.width; x += 4) {
            const __m128i a = loadPixels(upper + x, from.width - x);
            const __m128i b = loadPixels(lower + x, from.width - x);
            addTo(line + 4 * x, _mm_unpacklo_epi8(a, b));
            addTo(line + 4 * x + 8, _mm_unpackhi_epi8(a, b));
        }
    }
}

void filterRow(const int16_t* line, const Taps& taps, Argb* row)
{
    constexpr int kShift = kWeightBits + kFractionBits;
    const int outputs = static_cast<int>(taps.first.size());
    for (int x = 0; x < outputs; ++x) {
        // Starting from a half makes the final shift round to the nearest value instead of down.
        __m128i sum = _mm_set1_epi32(1 << (kShift - 1));
        for (int tap = 0; tap < taps.count; tap += 2) {
            const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4 * (taps.first[x] + tap)));
            // Puts the same channel of two neighbouring pixels side by side, so that one
            // multiplication sums them for all four channels.
            const __m128i channelPairs = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(channelPairs, taps.pair(x, tap)));
        }
        // Only the lower half of the packed words reaches the pixel, so the second operand does
        // not matter.
        const __m128i words = _mm_packs_epi32(_mm_srai_epi32(sum, kShift), sum);
        row[x] = static_cast<Argb>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    }
}

} // namespace

Rect intersection(const Rect& a, const Rect& b)
{
    // Rectangles that do not meet give a width or height of 0, not a negative one.
    const int32_t left = std::max(a.x, b.x);
    const int32_t top = std::max(a.y, b.y);
    return {left, top, std::max(std::min(a.x + a.width, b.x + b.width) - left, 0),
            std::max(std::min(a.y + a.height, b.y + b.height) - top, 0)};
}

void drawScaled(const Bitmap& source, const Rect& from, Bitmap& target, const Rect& to, const Rect& clip)
{
    // The source rectangle is not clipped, so it must lie within the source and hold at least one
    // pixel. The target pixels are overwritten, not blended.
    const Rect area = intersection(intersection(to, clip), Rect::of(target.size()));
    if (area.isEmpty())
        return;
    if (from.size() == to.size()) {
        for (int32_t y = area.y; y < area.y + area.height; ++y)
            std::copy_n(source.row(from.y + y - to.y) + from.x + area.x - to.x, area.width, target.row(y) + area.x);
        return;
    }
    // The scale comes from the whole rectangles and only the range of outputs from the clipped
    // area, so a clipped drawing has the same pixels as that part of a full one.
    const Taps columns = makeTaps(from.height, to.height, area.y - to.y, area.height);
    const Taps rows = makeTaps(from.width, to.width, area.x - to.x, area.width);
    // Taps of weight zero reach past the last pixel.
    std::vector<int16_t> line(4 * (static_cast<size_t>(from.width) + 3 + rows.count));
    for (int32_t y = 0; y < area.height; ++y) {
        filterColumns(source, from, columns, y, line.data());
        filterRow(line.data(), rows, target.row(area.y + y) + area.x);
    }
}

} // namespace Tollerwyn::Host
