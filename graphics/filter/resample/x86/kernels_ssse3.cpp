/*
 * Supplies the resampling kernels that work on 128-bit vectors, one constant set per element kind.
 * ssse3Kernels maps the run-time kind to its set, and Lanes128 supplies the vector operations from
 * which the vertical passes are instantiated.
 */
#include "graphics/filter/resample/x86/horizontal_pass.h"
#include "graphics/filter/resample/x86/vertical_pass.h"

namespace Tollerwyn::Graphics::Resample {

namespace {

/// Eight 16-bit lanes.
struct Lanes128 {
    using Type = __m128i;
    static constexpr int32_t kLanes = 8;

    static Type load(const uint8_t* from) { return _mm_loadu_si128(reinterpret_cast<const Type*>(from)); }
    /// One byte into each lane.
    static Type loadBytes(const uint8_t* from) { return _mm_unpacklo_epi8(_mm_loadu_si64(from), _mm_setzero_si128()); }
    static void store(int16_t* to, Type a) { _mm_storeu_si128(reinterpret_cast<Type*>(to), a); }
    static Type broadcast(int16_t value) { return _mm_set1_epi16(value); }
    static Type repeat(__m128i half) { return half; }
    static __m128i half(Type a, int32_t) { return a; }

    // Wraps on overflow, so a partial sum may leave the 16-bit range if the final one fits: 30000
    // + 10000 - 12000 still ends at 28000.
    static Type add(Type a, Type b) { return _mm_add_epi16(a, b); }
    static Type subtract(Type a, Type b) { return _mm_sub_epi16(a, b); }
    static Type subtractToZero(Type a, Type b) { return _mm_subs_epu16(a, b); }
    // Signed product, rounded and divided by 32768: a weight of 16384 is one half and turns 32640
    // into 16320.
    static Type weigh(Type a, Type weight) { return _mm_mulhrs_epi16(a, weight); }
    static Type shiftLeft(Type a, int bits) { return _mm_slli_epi16(a, bits); }
    // The count is known only at run time and applies to all lanes; above 15 it clears them.
    static Type shiftLeft(Type a, __m128i bits) { return _mm_sll_epi16(a, bits); }
    static Type halveSigned(Type a) { return _mm_srai_epi16(a, 1); }
    // Brings unsigned lanes into the range that weigh reads as positive: 65535 becomes 32767,
    // where unhalved it would count as -1.
    static Type halveUnsigned(Type a) { return _mm_srli_epi16(a, 1); }
    /// Bytes, within each 128-bit half.
    static Type shuffle(Type a, Type pattern) { return _mm_shuffle_epi8(a, pattern); }
    static Type average(Type a, Type b) { return _mm_avg_epu16(a, b); }
    /// In each 128-bit half of `a` and then of `b`, the averages of the low four lanes with the high four.
    static Type averageQuarters(Type a, Type b) { return average(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)); }
};

// The initialisers are positional: plain vertical, halving vertical, then horizontal pass.
template <ElementKind Kind>
constexpr ResampleKernels kKernelsOf{verticalPass<Lanes128, Kind, false>, verticalPass<Lanes128, Kind, true>,
                                     horizontalPass<Kind, false>};

} // namespace

ResampleKernels ssse3Kernels(ElementKind kind)
{
    using enum ElementKind;
    switch (kind) {
    case Rgba8:
        return kKernelsOf<Rgba8>;
    case Luma8:
        return kKernelsOf<Luma8>;
    case Chroma8:
        return kKernelsOf<Chroma8>;
    case Luma16:
        return kKernelsOf<Luma16>;
    case Chroma16:
        return kKernelsOf<Chroma16>;
    case CbCr8:
        return kKernelsOf<CbCr8>;
    case CbCr16:
        return kKernelsOf<CbCr16>;
    case Ycbcr422:
        return kKernelsOf<Ycbcr422>;
    }
    return {};
}

} // namespace Tollerwyn::Graphics::Resample
