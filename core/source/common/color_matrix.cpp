/*
 * Chooses colour codes and luma weights for a picture and turns them into conversion coefficients.
 * The usual path runs from codes and width through colorMatrixFor() to a ColorMatrix, then to
 * makeYCbCrMatrix() or makeYCbCrInverseMatrix(). Both of these work out the float fields first and
 * derive the 16-bit ones from them, so the two sets differ only by rounding and capping.
 */
#include "core/source/common/color_matrix.h"

#include "core/source/common/video_image.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

constexpr int32_t kHighDefinitionFrom = 1280;
constexpr int32_t kUltraHighDefinitionFrom = 2048;

// One in Q15 is 32768, a step beyond int16_t, and becomes 32767 here instead of wrapping to
// -32768. Only the upper end is held.
int16_t capped(int32_t value)
{
    return static_cast<int16_t>(std::min<int32_t>(value, INT16_MAX));
}

} // namespace

ColorCodes defaultColorCodes(Size size)
{
    const int32_t side = std::max(size.width, size.height);
    if (side < kHighDefinitionFrom)
        return {ColorPrimaries::Bt601, ColorTransfer::Bt601, ColorMatrixCode::Bt601};
    if (side < kUltraHighDefinitionFrom)
        return {ColorPrimaries::Bt709, ColorTransfer::Bt709, ColorMatrixCode::Bt709};
    return {ColorPrimaries::Bt2020, ColorTransfer::Bt709, ColorMatrixCode::Bt2020};
}

ColorCodes jpegColorCodes()
{
    return {ColorPrimaries::Bt601, ColorTransfer::Bt601, ColorMatrixCode::Bt601, ColorRange::Full};
}

ColorCodes colorCodesFromGamma(ColorCodes codes, double gamma)
{
    const auto between = [gamma](double low, double high) { return gamma > low && gamma < high; };
    if (between(2.39, 2.41)) {
        codes.transfer = ColorTransfer::Bt709;
    } else if (between(2.59, 2.61)) {
        codes.transfer = ColorTransfer::Gamma26;
    } else if (between(2.19, 2.21)) {
        codes.transfer = ColorTransfer::Gamma22;
    } else if (between(1.95, 2.01)) {
        codes.transfer = ColorTransfer::Bt601;
        codes.range = codes.range == ColorRange::Limited ? ColorRange::LimitedMarked : ColorRange::FullMarked;
    } else {
        codes.transfer = ColorTransfer::Unspecified;
    }
    return codes;
}

const ColorMatrix& colorMatrixForSize(int32_t width)
{
    if (width < kHighDefinitionFrom)
        return kBt601Limited;
    return width < kUltraHighDefinitionFrom ? kBt709Limited : kBt2020Limited;
}

bool colorMatrixFromCodes(ColorMatrix& result, ColorMatrixCode matrix, ColorRange range)
{
    switch (matrix) {
    case ColorMatrixCode::Bt709:
        result = kBt709Limited;
        break;
    case ColorMatrixCode::Bt2020:
        result = kBt2020Limited;
        break;
    case ColorMatrixCode::Bt470Bg:
    case ColorMatrixCode::Bt601:
        result = kBt601Limited;
        break;
    default:
        return false;
    }
    if (ColorCodes{.range = range}.isFullRange())
        result = result.fullRange();
    return true;
}

ColorMatrix colorMatrixFor(ColorCodes codes, int32_t width)
{
    ColorMatrix result = colorMatrixForSize(width);
    // The answer can be ignored: on failure the width's limited-range matrix stays, whatever range
    // the codes give.
    colorMatrixFromCodes(result, codes.matrix, codes.range);
    return result;
}

ColorMatrix colorMatrixForImage(IVideoImage& image)
{
    return colorMatrixFor(image.colorCodes(), image.size().width);
}

YCbCrMatrix makeYCbCrMatrix(const ColorMatrix& matrix)
{
    YCbCrMatrix m{matrix.kr, matrix.kb, matrix.chromaOffset, matrix.lumaOffset, matrix.lumaScale, matrix.chromaScale};
    m.kg = 1 - (m.kr + m.kb);
    // B - Y reaches at most 1 - kb, so this scales it to half the chroma range. Limited BT.601
    // gives 0.5 * 0.8784 / 0.886 = 0.4957, or 16244 in Q15.
    m.cbFactor = 0.5f * m.chromaScale / (1 - m.kb);
    m.crFactor = 0.5f * m.chromaScale / (1 - m.kr);
    const auto q15 = [](float value) { return capped(toFixedPoint(value, 15)); };
    m.q15 = {q15(m.kr), q15(m.kg), q15(m.kb), q15(m.lumaScale), q15(m.cbFactor), q15(m.crFactor)};
    return m;
}

YCbCrInverseMatrix makeYCbCrInverseMatrix(const ColorMatrix& matrix)
{
    YCbCrInverseMatrix m{matrix.kr, matrix.kb, matrix.chromaOffset, matrix.lumaOffset, 1 / matrix.lumaScale};
    const float chromaGain = 2 * (1 / matrix.chromaScale);
    const float kg = 1 - (m.kb + m.kr);
    m.cbToB = (1 - m.kb) * chromaGain;
    m.crToR = (1 - m.kr) * chromaGain;
    // Solving the luma sum for G gives both G terms as positive sizes, to be subtracted.
    m.cbToG = m.cbToB * m.kb / kg;
    m.crToG = m.crToR * m.kr / kg;
    const auto q14 = [](float value) { return capped(toFixedPoint(value, 14)); };
    // For limited BT.601 cbToB is 2.0172, or 33050 in Q14, too much for int16_t. Halving comes
    // before the cap and keeps it exact at 16525.
    m.q14 = {q14(m.inverseLumaScale), capped(toFixedPoint(m.cbToB, 14) >> 1), q14(m.crToR), q14(m.cbToG), q14(m.crToG)};
    return m;
}

int32_t toFixedPoint(float value, int fractionBits)
{
    // The cast drops the fraction, so the half must carry the value's sign: -2.5 goes to -3.0 and
    // gives -3.
    const float scaled = value * static_cast<float>(1 << fractionBits);
    return static_cast<int32_t>(scaled + (scaled < 0 ? -0.5f : 0.5f));
}

} // namespace Tollerwyn::Video
