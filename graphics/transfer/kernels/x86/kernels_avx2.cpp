/*
 * Supplies the 32-byte form of the shared conversion kernels as one constant table. The templates
 * in vector_kernels.h call the operations of Avx2 by name, and makeKernels takes the table they
 * yield and narrows the widths recorded for the conversions to and from RGBA. Zips and packs work
 * inside a lane, so the shared readers and writers call the permutations at the end of Avx2 to
 * restore the order of pixels.
 */
#include "graphics/transfer/kernels/x86/vector_kernels.h"

namespace Tollerwyn::Graphics::YCbCr {

namespace {

/// The operations are explained with their SSSE3 twins. Shuffles, zips and packs stay within each 16-byte lane.
struct Avx2 {
    using Vec = __m256i;
    static constexpr int kBytes = 32;
    // May not go past 5: RgbaWriter weighs bytes by 2 << kFractionBits, and maddubs reads its
    // weights as signed bytes, so 64 fits but 128 would turn negative.
    static constexpr int kFractionBits = 4;

    static Vec load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p)); }
    static Vec loadWidened(const uint8_t* p)
    {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static Vec loadWidenedTwice(const uint8_t* p)
    {
        // Reads just eight bytes, the quarter-width chroma of 32 pixels. Zipped with themselves
        // they become c0 c0 c1 c1 and so on.
        const __m128i samples = _mm_loadu_si64(p);
        return _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(samples, samples));
    }
    static void store(uint8_t* p, Vec a) { _mm256_storeu_si256(reinterpret_cast<Vec*>(p), a); }

    static Vec bytes(int value) { return _mm256_set1_epi8(static_cast<char>(value)); }
    static Vec words(int value) { return _mm256_set1_epi16(static_cast<int16_t>(value)); }
    static Vec repeat(__m128i lane) { return _mm256_broadcastsi128_si256(lane); }

    static Vec add(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
    static Vec addSaturated(Vec a, Vec b) { return _mm256_adds_epi16(a, b); }
    static Vec addPairs(Vec a, Vec b) { return _mm256_hadd_epi16(a, b); }
    static Vec subtract(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
    static Vec subtractBytesToZero(Vec a, Vec b) { return _mm256_subs_epu8(a, b); }
    static Vec multiply(Vec a, Vec b) { return _mm256_mulhrs_epi16(a, b); }
    static Vec weighBytes(Vec a, Vec weights) { return _mm256_maddubs_epi16(a, weights); }
    static Vec shiftLeft(Vec a, int bits) { return _mm256_slli_epi16(a, bits); }
    static Vec shiftRight(Vec a, int bits) { return _mm256_srai_epi16(a, bits); }

    static Vec pack(Vec a, Vec b) { return _mm256_packus_epi16(a, b); }
    static Vec shuffle(Vec a, Vec mask) { return _mm256_shuffle_epi8(a, mask); }
    static Vec zipBytesLow(Vec a, Vec b) { return _mm256_unpacklo_epi8(a, b); }
    static Vec zipBytesHigh(Vec a, Vec b) { return _mm256_unpackhi_epi8(a, b); }
    static Vec zipWordsLow(Vec a, Vec b) { return _mm256_unpacklo_epi16(a, b); }
    static Vec zipWordsHigh(Vec a, Vec b) { return _mm256_unpackhi_epi16(a, b); }
    static Vec lowHalves(Vec a, Vec b) { return _mm256_unpacklo_epi64(a, b); }
    static Vec highHalves(Vec a, Vec b) { return _mm256_unpackhi_epi64(a, b); }

    /// Puts the result of a pack in order.
    static Vec joinLanes(Vec a) { return _mm256_permute4x64_epi64(a, 0b11'01'10'00); }
    /// Deals groups of four bytes to the lanes in turn: the order in which the lanes of RGBA vectors hold pixels.
    static Vec dealQuads(Vec a) { return _mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7)); }
    // One permutation for joinLanes and then dealQuads: the first gives groups 0 1 4 5 2 3 6 7,
    // and taking 0 2 4 6 1 3 5 7 of those gives 0 4 2 6 1 5 3 7.
    static Vec joinLanesAndDeal(Vec a)
    {
        return _mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7));
    }
    // Undoes dealQuads. After the pack in RgbaConverter, lane 0 holds pixels 0-3, 8-11, 16-19 and
    // 24-27, and lane 1 the groups between them.
    static Vec collectQuads(Vec a) { return _mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)); }
};

consteval KernelSet makeKernels()
{
    KernelSet set = Vector::kSharedKernels<Avx2>;
    // Changes the record alone: the row functions stay those of the shared set, and they test no
    // width themselves.
    const auto restrictTo = [](Kernel& kernel, int32_t leastWidth, int32_t widthMultiple) {
        kernel.leastWidth = leastWidth;
        kernel.widthMultiple = widthMultiple;
    };
    restrictTo(set.ycbcr42xBiToRGBA, 32, 2);
    restrictTo(set.ycbcr42xPlanarToRGBA, 32, 2);
    restrictTo(set.ycbcr411PlanarToRGBA, 32, 4);
    restrictTo(set.ycbcr422PackedToRGBA, 16, 2);
    for (Kernel* kernel : {&set.rgbaToYCbCr422Packed, &set.rgbaToYCbCr422Bi, &set.rgbaToYCbCr420Bi, &set.rgbaToLuma})
        restrictTo(*kernel, 16, 1);
    return set;
}

} // namespace

// With constinit there is no dynamic initialiser, so no code built for this instruction set runs
// at start-up to fill the table.
constinit const KernelSet kAvx2Kernels = makeKernels();

} // namespace Tollerwyn::Graphics::YCbCr
