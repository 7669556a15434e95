#pragma once

// As much of HLSL as lets a compute shader's source compile as C++. Include the source in the body of a class:
//
//     struct Invert : Hlsl::Shader {
//     #include "invert.hlsl"
//     };
//     const ComputeProgram program{text, Hlsl::runGroups<Invert>};
//
// What the two languages spell differently goes through the macros below; hlsl.hlsli has their other side.

#include "platform/compute_program.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#define REGISTER(slot)                                                                                                 \
    {                                                                                                                  \
        bound.slot                                                                                                     \
    }
#define CONSTANT_BUFFER(bufferName, Type, name, slot) const Type name = readConstants<Type>(bound.slot)
#define COMPUTE_MAIN(across, down, id)                                                                                 \
    static constexpr uint2 kGroupSize{across, down};                                                                   \
    void main(uint3 id)

namespace Tollerwyn::Platform::Hlsl {

// NOLINTBEGIN(readability-identifier-naming): the names are HLSL's.

using uint = uint32_t;

struct uint2 {
    constexpr uint2(uint across, uint down) : x(across), y(down) {}

    uint x, y;
};

struct uint3 {
    uint x, y, z;
};

/// Every vector fills a register, as it does in a constant buffer.
template <int kComponents>
struct Vector {
    Vector() : lanes(_mm_setzero_ps()) {}
    explicit Vector(__m128 all) : lanes(all) {}
    Vector(float first, float second, float third = 0, float fourth = 0)
        : lanes(_mm_setr_ps(first, second, third, fourth))
    {}

    union {
        __m128 lanes;
        struct {
            float x, y, z, w;
        };
    };

    friend Vector operator+(Vector a, Vector b) { return Vector(_mm_add_ps(a.lanes, b.lanes)); }
    friend Vector operator-(Vector a, Vector b) { return Vector(_mm_sub_ps(a.lanes, b.lanes)); }
    friend Vector operator*(Vector a, float b) { return Vector(_mm_mul_ps(a.lanes, _mm_set1_ps(b))); }
    friend Vector clamp(Vector a, Vector low, Vector high)
    {
        return Vector(_mm_min_ps(_mm_max_ps(a.lanes, low.lanes), high.lanes));
    }
    friend Vector lerp(Vector a, Vector b, float share) { return a + (b - a) * share; }
};
using float2 = Vector<2>;
using float3 = Vector<3>;
using float4 = Vector<4>;

/// Column-major.
struct float3x3 {
    float3 columns[3];

    friend float3 mul(const float3x3& matrix, float3 v)
    {
        return matrix.columns[0] * v.x + matrix.columns[1] * v.y + matrix.columns[2] * v.z;
    }
};

/// Reads the four-component formats of 8 and 16 bits. Texels outside the texture read as zero.
template <class Texel>
struct Texture2D {
    TexelView view;

    Texel operator[](uint2 at) const
    {
        if (at.x >= view.width || at.y >= view.height)
            return {};
        const std::byte* row = view.data + at.y * view.rowPitch;
        if (view.format == DXGI_FORMAT_R16G16B16A16_UNORM)
            return fromWords(_mm_loadu_si64(row + size_t{at.x} * 8), 65535);
        const __m128i words = _mm_unpacklo_epi8(_mm_loadu_si32(row + size_t{at.x} * 4), _mm_setzero_si128());
        const bool blueFirst = view.format == DXGI_FORMAT_B8G8R8A8_UNORM;
        return fromWords(blueFirst ? _mm_shufflelo_epi16(words, _MM_SHUFFLE(3, 0, 1, 2)) : words, 255);
    }

private:
    static Texel fromWords(__m128i words, float one)
    {
        return Texel(_mm_cvtepi32_ps(_mm_unpacklo_epi16(words, _mm_setzero_si128()))) * (1 / one);
    }
};

/// Can only be written. Writes outside the texture are dropped.
template <class Texel>
struct RWTexture2D {
    TexelView view;

    struct Place {
        const TexelView& view;
        uint2 at;

        void operator=(float value) const { store(_mm_set_ss(value)); }
        template <int kComponents>
        void operator=(Vector<kComponents> value) const
        {
            store(value.lanes);
        }

    private:
        void store(__m128 value) const
        {
            if (at.x >= view.width || at.y >= view.height)
                return;
            const __m128 unit = _mm_min_ps(_mm_max_ps(value, _mm_setzero_ps()), _mm_set1_ps(1));
            switch (view.format) {
            case DXGI_FORMAT_R8_UNORM:
                return put<1>(toBytes(unit));
            case DXGI_FORMAT_R8G8_UNORM:
                return put<2>(toBytes(unit));
            case DXGI_FORMAT_R8G8B8A8_UNORM:
                return put<4>(toBytes(unit));
            case DXGI_FORMAT_R16_UNORM:
                return put<2>(toWords(unit, _mm_set1_ps(65535)));
            case DXGI_FORMAT_R16G16_UNORM:
                return put<4>(toWords(unit, _mm_set1_ps(65535)));
            case DXGI_FORMAT_R16G16B16A16_UNORM:
                return put<8>(toWords(unit, _mm_set1_ps(65535)));
            case DXGI_FORMAT_R10G10B10A2_UNORM: {
                const uint64_t words = toWords(unit, _mm_setr_ps(1023, 1023, 1023, 3));
                return put<4>((words & 0x3FF) | (words >> 6 & 0xFFC00) | (words >> 12 & 0x3FF00000) |
                              (words >> 18 & 0xC0000000));
            }
            default:
                return;
            }
        }

        static uint64_t toBytes(__m128 unit)
        {
            const __m128i codes = _mm_cvtps_epi32(_mm_mul_ps(unit, _mm_set1_ps(255)));
            const __m128i words = _mm_packs_epi32(codes, codes);
            return _mm_cvtsi128_si64(_mm_packus_epi16(words, words));
        }

        static uint64_t toWords(__m128 unit, __m128 one)
        {
            // Packing saturates signed values, so the codes pass through it as such.
            const __m128i codes = _mm_srai_epi32(_mm_slli_epi32(_mm_cvtps_epi32(_mm_mul_ps(unit, one)), 16), 16);
            return _mm_cvtsi128_si64(_mm_packs_epi32(codes, codes));
        }

        template <size_t kBytes>
        void put(uint64_t bits) const
        {
            std::memcpy(view.data + at.y * view.rowPitch + at.x * kBytes, &bits, kBytes);
        }
    };

    Place operator[](uint2 at) const { return {view, at}; }

    void GetDimensions(uint& width, uint& height) const
    {
        width = view.width;
        height = view.height;
    }
};

// NOLINTEND(readability-identifier-naming)

/// The base of a class that holds a shader's source.
struct Shader {
    const ComputeBindings& bound;

    /// What the buffer lacks reads as zero.
    template <class Type>
    static Type readConstants(std::span<const std::byte> buffer)
    {
        Type constants{};
        std::copy_n(buffer.begin(), std::min(buffer.size(), sizeof constants),
                    reinterpret_cast<std::byte*>(&constants));
        return constants;
    }
};

/// The ComputeKernel of a shader. Its threads run one after another, so they cannot share memory or wait for each
/// other.
template <class Source>
[[gnu::flatten]] void runGroups(const ComputeBindings& bindings, uint32_t groupsAcross, uint32_t groupRow)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-braces" // Shaders differ in how deeply the bindings are nested.
    Source shader{bindings};
#pragma GCC diagnostic pop
    constexpr uint2 kGroup = Source::kGroupSize;
    for (uint y = groupRow * kGroup.y; y < (groupRow + 1) * kGroup.y; ++y) {
        for (uint x = 0; x < groupsAcross * kGroup.x; ++x)
            shader.main(uint3{x, y, 0});
    }
}

} // namespace Tollerwyn::Platform::Hlsl
