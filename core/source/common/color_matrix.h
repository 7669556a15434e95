#pragma once

#include "morvelt/geometry.h"
#include "morvelt/pixel_format.h"

namespace Tollerwyn::Video {

struct IVideoImage;

/// How YCbCr values relate to RGB.
struct ColorMatrix {
    float kr = 0.299f;
    float kb = 0.114f;
    float lumaScale = 219.0f / 255; ///< The two ranges, as fractions of 255.
    float chromaScale = 224.0f / 255;
    int32_t lumaOffset = 16;
    int32_t chromaOffset = 128;

    constexpr ColorMatrix fullRange() const { return {kr, kb, 1, 1, 0, chromaOffset}; }
    friend constexpr bool operator==(const ColorMatrix&, const ColorMatrix&) = default;
};

inline constexpr ColorMatrix kBt601Limited{};
inline constexpr ColorMatrix kBt709Limited{0.2126f, 0.0722f};
inline constexpr ColorMatrix kBt2020Limited{0.2627f, 0.0593f};
inline constexpr ColorMatrix kBt601Full = kBt601Limited.fullRange();

/// The usual colours of a picture of that size, by its longer side.
ColorCodes defaultColorCodes(Size size);
/// Those of a JPEG picture that states none, as JFIF defines them whatever its size.
ColorCodes jpegColorCodes();
/// The codes with the transfer that a display gamma stands for.
ColorCodes colorCodesFromGamma(ColorCodes codes, double gamma);

/// The usual matrix of a picture of that width.
const ColorMatrix& colorMatrixForSize(int32_t width);
/// False, leaving `result` alone, for a matrix other than BT.601, BT.709 and BT.2020.
bool colorMatrixFromCodes(ColorMatrix& result, ColorMatrixCode matrix, ColorRange range);
/// By the codes, or else by the width.
ColorMatrix colorMatrixFor(ColorCodes codes, int32_t width);
ColorMatrix colorMatrixForImage(IVideoImage& image);

/// RGB to YCbCr, with 16-bit coefficients for the vector kernels.
struct YCbCrMatrix {
    float kr, kb;
    int32_t chromaOffset, lumaOffset;
    float lumaScale, chromaScale, kg, cbFactor, crFactor;
    struct {
        int16_t kr, kg, kb, lumaScale, cbFactor, crFactor;
    } q15;
};

/// YCbCr to RGB, likewise.
struct YCbCrInverseMatrix {
    float kr, kb;
    int32_t chromaOffset, lumaOffset;
    float inverseLumaScale, cbToB, crToR, cbToG, crToG;
    struct {
        int16_t inverseLumaScale, halfCbToB, crToR, cbToG, crToG; ///< cbToB itself exceeds 2.
    } q14;
};

YCbCrMatrix makeYCbCrMatrix(const ColorMatrix& matrix);
YCbCrInverseMatrix makeYCbCrInverseMatrix(const ColorMatrix& matrix);

/// The value with that many fraction bits, rounded half away from zero.
int32_t toFixedPoint(float value, int fractionBits);

} // namespace Tollerwyn::Video
