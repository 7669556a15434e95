/*
 * Selects resampling kernels that work on 256-bit vectors. avx2Kernels turns a run-time element
 * kind into a template instantiation, which starts from the set that ssse3Kernels returns and
 * replaces its vertical and horizontal passes. Lanes256 supplies the operations that the shared
 * vertical pass template is written against. The chosen kernels execute AVX2 instructions, so the
 * processor must support them.
 */
#include "graphics/filter/resample/x86/horizontal_pass.h"
#include "graphics/filter/resample/x86/vertical_pass.h"

namespace Tollerwyn::Graphics::Resample {

namespace {

/// Sixteen 16-bit lanes. The operations are those of Lanes128.
struct Lanes256 {
    using Type = __m256i;
    static constexpr int32_t kLanes = 16;

    static Type load(const uint8_t* from) { return _mm256_loadu_si256(reinterpret_cast<const Type*>(from)); }
    static Type loadBytes(const uint8_t* from)
    {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    }
    static void store(int16_t* to, Type a) { _mm256_storeu_si256(reinterpret_cast<Type*>(to), a); }
    static Type broadcast(int16_t value) { return _mm256_set1_epi16(value); }
    // Both halves get the same pattern because shuffle looks up its bytes within each half
    // separately.
    static Type repeat(__m128i half) { return _mm256_broadcastsi128_si256(half); }
    static __m128i half(Type a, int32_t which)
    {
        return which == 0 ? _mm256_castsi256_si128(a) : _mm256_extracti128_si256(a, 1);
    }

    static Type add(Type a, Type b) { return _mm256_add_epi16(a, b); }
    static Type subtract(Type a, Type b) { return _mm256_sub_epi16(a, b); }
    static Type subtractToZero(Type a, Type b) { return _mm256_subs_epu16(a, b); }
    static Type weigh(Type a, Type weight) { return _mm256_mulhrs_epi16(a, weight); }
    static Type shiftLeft(Type a, int bits) { return _mm256_slli_epi16(a, bits); }
    static Type shiftLeft(Type a, __m128i bits) { return _mm256_sll_epi16(a, bits); }
    static Type halveSigned(Type a) { return _mm256_srai_epi16(a, 1); }
    static Type halveUnsigned(Type a) { return _mm256_srli_epi16(a, 1); }
    static Type shuffle(Type a, Type pattern) { return _mm256_shuffle_epi8(a, pattern); }
    static Type average(Type a, Type b) { return _mm256_avg_epu16(a, b); }
    static Type averageQuarters(Type a, Type b)
    {
        const Type averages = average(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
        // The unpacks work within 128-bit halves, so the averages arrive as low half of `a`, low
        // half of `b`, high half of `a`, high half of `b`. Swapping the middle quarters puts all
        // of `a` before all of `b`, in source order.
        return _mm256_permute4x64_epi64(averages, _MM_SHUFFLE(3, 1, 2, 0));
    }
};

template <ElementKind Kind>
ResampleKernels withWidePasses()
{
    ResampleKernels kernels = ssse3Kernels(Kind);
    kernels.verticalPass = verticalPass<Lanes256, Kind, false>;
    kernels.horizontalPass = horizontalPass<Kind, true>;
    // For kinds with two bytes per sample the halving pass stays the 128-bit one set above.
    if constexpr (bytesPerSample(Kind) == 1)
        kernels.halvingVerticalPass = verticalPass<Lanes256, Kind, true>;
    return kernels;
}

} // namespace

ResampleKernels avx2Kernels(ElementKind kind)
{
    using enum ElementKind;
    switch (kind) {
    case Rgba8:
        return withWidePasses<Rgba8>();
    case Luma8:
        return withWidePasses<Luma8>();
    case Chroma8:
        return withWidePasses<Chroma8>();
    case Luma16:
        return withWidePasses<Luma16>();
    case Chroma16:
        return withWidePasses<Chroma16>();
    case CbCr8:
        return withWidePasses<CbCr8>();
    case Ycbcr422:
        return withWidePasses<Ycbcr422>();
    // This kind has no wide instantiation and keeps the 128-bit set in full.
    case CbCr16:
        break;
    }
    return ssse3Kernels(kind);
}

} // namespace Tollerwyn::Graphics::Resample
