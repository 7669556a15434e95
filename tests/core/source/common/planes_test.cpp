/*
 * Pins the pixel format table, the division of images into planes, the colour matrices and the
 * plane fills and copies to fixed numbers. A format code leads to a table row, the row's layout
 * decides how an image becomes a MemPlaneList, and the fill and copy functions work on the
 * resulting planes. Images come from PictureImage, whose bytes and lock count can be inspected
 * afterwards, while the plane operations are checked on short texts. No state passes from one test
 * to another.
 */
#include "core/source/common/color_matrix.h"
#include "core/source/common/cpu_features.h"
#include "core/source/common/image_fill.h"
#include "tests/support/picture_image.h"

#include <gtest/gtest.h>

#include <bit>

namespace Tollerwyn::Test {
namespace {

using namespace Graphics;
using namespace Video;
using Bytes = std::vector<uint8_t>;

TEST(CpuFeatures, AgreeWithTheCompilersDetection)
{
    // The builtin returns some non-zero int for a supported feature, not necessarily 1, so it is
    // turned into a bool before it is compared.
    EXPECT_EQ(cpuFeatures().has(CpuLevel::Ssse3), __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ(cpuFeatures().has(CpuLevel::Avx2), __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(getPlaneAlignment(), __builtin_cpu_supports("avx2") ? 32u : 16u);
}

TEST(PixelFormatTable, MapsCodesAndRowsBothWays)
{
    // Codes 0, 3 and 13 share row 3, and the unlisted code 99 lands there too, so a row cannot
    // always be turned back into the code it came from.
    const std::pair<int, int> rowOfCode[] = {{0, 3},  {3, 3},   {4, 1},   {5, 0},   {7, 5},   {9, 6}, {12, 36},
                                             {13, 3}, {18, 47}, {25, 34}, {27, 18}, {28, 19}, {99, 3}};
    for (const auto& [code, row] : rowOfCode)
        EXPECT_EQ(pixelFormatRowForCode(PixelFormat{code}), static_cast<PixelRow>(row)) << code;
    EXPECT_EQ(pixelFormatCodeForRow(PixelRow::P016), PixelFormat::P016);
    EXPECT_EQ(pixelFormatCodeForRow(PixelRow::Planar444), PixelFormat::None);
    for (uint32_t index = 0; index < kPixelRowCount; ++index) {
        EXPECT_EQ(pixelLayout(PixelRow{index}).row, PixelRow{index});
        EXPECT_EQ(isPlanar16Row(PixelRow{index}), index >= 37) << index;
        EXPECT_EQ(isSubsampledPlanar8Row(PixelRow{index}), index == 7 || index == 8 || index == 36) << index;
        EXPECT_EQ(isEightBitRgbRow(PixelRow{index}), index <= 3) << index;
    }
    // An index one past the last row must give a layout without planes instead of reading beyond
    // the table.
    EXPECT_EQ(pixelLayout(PixelRow{kPixelRowCount}).planeCount, 0);
}

TEST(MemPlaneList, DescribesImagesAndRectangles)
{
    PictureImage nv12({PixelRow::Nv12, {21, 11}, 3});
    const MemPlaneList whole = makeMemPlaneList(nv12, PlaneAccess::Read);
    EXPECT_EQ(whole.count, 2u);
    // Odd sizes round down for chroma: 21 x 11 pixels give 10 x 5 elements, each a Cb and Cr pair
    // of 2 bytes.
    EXPECT_EQ(whole[1].size(), (Size{10, 5}));
    EXPECT_EQ(whole[1].bytesPerElement, 2u);

    // The rectangle is clipped to the image: columns 4 to 20 leave 17, and rows -2 to 5 leave 6.
    // The width of INT32_MAX would overflow if it were simply added to the left edge.
    const MemPlaneList part = makeMemPlaneListRect(nv12, {4, -2, INT32_MAX, 8}, PlaneAccess::Write);
    EXPECT_EQ(part[0].size(), (Size{17, 6}));
    // The chroma pitch is 23 bytes, 10 pairs of 2 plus the 3 given to the image. Luma row 6 is
    // chroma row 3, and luma column 4 is pair 2, which starts at byte 4.
    EXPECT_EQ(makeMemPlaneListRect(nv12, {4, 6, 2, 2}, PlaneAccess::Read)[1].data, whole[1].data + 3 * 23 + 4);
    EXPECT_EQ(makeMemPlaneListRect(nv12, {21, 0, 4, 4}, PlaneAccess::Read)[0].size(), Size{});
    EXPECT_EQ(makeMemPlaneListRect(nv12, {2, 2, 4, 4}, PlaneAccess{})[0].data, nullptr);
    nv12.format = PixelFormat::Planar420;
    EXPECT_EQ(makeMemPlaneList(nv12, PlaneAccess::Read).count, 0u);

    PictureImage v210({PixelRow::V210, {48, 2}});
    // V210 packs 6 pixels into 16 bytes, so a plane can start only at a block. Column 7 lies
    // inside the second block; the expected start is the third, at byte 32 and pixel 12, and the
    // width is three whole blocks. A pixel has no whole number of bytes, hence the element size of
    // 0.
    const MemPlane blocks = makeMemPlaneListRect(v210, {7, 0, 20, 2}, PlaneAccess::Read)[0];
    EXPECT_EQ(blocks.data, v210.picture.bytes[0].data() + 32);
    EXPECT_EQ(blocks.width, 18);
    EXPECT_EQ(blocks.bytesPerElement, 0u);
}

TEST(ColorMatrix, ComesFromTheCodesOrElseTheWidth)
{
    // Takes plain integers so that values outside the enumerations, such as range 5, can be passed
    // too.
    const auto matrix = [](int code, int range, int width) {
        return colorMatrixFor({.matrix = static_cast<ColorMatrixCode>(code), .range = static_cast<ColorRange>(range)},
                              width);
    };
    // Matrix codes 2 and 0 leave the choice to the width, which switches at 1280 and 2048. Codes
    // 1, 5 and 9 win over the width. Range 0 still gives limited range beside matrix 2, but full
    // range beside matrix 9.
    EXPECT_EQ(matrix(2, 0, 1279), kBt601Limited);
    EXPECT_EQ(matrix(2, 1, 1280), kBt709Limited);
    EXPECT_EQ(matrix(0, 1, 2048), kBt2020Limited);
    EXPECT_EQ(matrix(1, 5, 100), kBt709Limited);
    EXPECT_EQ(matrix(5, 4, 4000), kBt601Full);
    EXPECT_EQ(matrix(9, 0, 100), kBt2020Limited.fullRange());

    using Codes = std::array<uint8_t, 4>;
    // The bytes are primaries, transfer, matrix and range, in that order. A picture 720 wide gets
    // different codes at heights 576 and 1280, so the width alone does not decide here.
    EXPECT_EQ(std::bit_cast<Codes>(defaultColorCodes({720, 576})), (Codes{6, 6, 6, 1}));
    EXPECT_EQ(std::bit_cast<Codes>(defaultColorCodes({720, 1280})), (Codes{1, 1, 1, 1}));
    EXPECT_EQ(std::bit_cast<Codes>(defaultColorCodes({2048, 858})), (Codes{9, 1, 9, 1}));
    // The gamma sets the second byte, and 1.8, which matches no listed curve, leaves it at 2. A
    // gamma of 2.0 also changes the range byte to 5.
    const std::pair<double, Codes> gammas[] = {
        {2.4, {2, 1, 2, 1}}, {2.6, {2, 17, 2, 1}}, {2.2, {2, 4, 2, 1}}, {2.0, {2, 6, 2, 5}}, {1.8, {2, 2, 2, 1}}};
    for (const auto& [gamma, codes] : gammas)
        EXPECT_EQ(std::bit_cast<Codes>(colorCodesFromGamma({}, gamma)), codes) << gamma;
}

TEST(ColorMatrix, HasTheKnownFixedPointValues)
{
    using Forward = std::array<int16_t, 6>;
    using Inverse = std::array<int16_t, 5>;
    // Values are fractions times 32768: 0.299 gives 9798, and the luma scale 219/255 gives 28142.
    // The last two are the chroma scales for blue and red.
    EXPECT_EQ(std::bit_cast<Forward>(makeYCbCrMatrix(kBt601Limited).q15),
              (Forward{9798, 19235, 3736, 28142, 16244, 20531}));
    EXPECT_EQ(std::bit_cast<Forward>(makeYCbCrMatrix(kBt709Limited).q15),
              (Forward{6966, 23436, 2366, 28142, 15512, 18278}));
    EXPECT_EQ(std::bit_cast<Forward>(makeYCbCrMatrix(kBt2020Limited).q15),
              (Forward{8608, 22217, 1943, 28142, 15299, 19520}));
    // A scale of exactly 1 would be 32768, one more than int16_t holds, so it is clamped.
    EXPECT_EQ(makeYCbCrMatrix(kBt601Full).q15.lumaScale, 32767);
    // Values are fractions times 16384, so 255/219 gives 19077. The second is stored at half its
    // size: the blue factor of about 2.017 would be 33050 and not fit in int16_t.
    EXPECT_EQ(std::bit_cast<Inverse>(makeYCbCrInverseMatrix(kBt601Limited).q14),
              (Inverse{19077, 16525, 26149, 6419, 13320}));
    EXPECT_EQ(std::bit_cast<Inverse>(makeYCbCrInverseMatrix(kBt709Limited).q14),
              (Inverse{19077, 17305, 29372, 3494, 8731}));
}

TEST(ImageFill, MakesBlackOfTheFormatsThatHaveAPattern)
{
    constexpr uint8_t kOld = Picture::kUntouched;
    // Packed 4:2:2 is filled in whole pairs of pixels. The YUY2 row of 3 pixels has room for two
    // pairs, but only the first is written and the last 4 bytes keep their old value.
    const std::tuple<PixelRow, Size, std::vector<Bytes>> cases[] = {
        {PixelRow::Bgra, {1, 2}, {{0, 0, 0, 255, 0, 0, 0, 255}}},
        {PixelRow::Argb, {1, 1}, {{255, 0, 0, 0}}},
        {PixelRow::Uyvy, {2, 1}, {{128, 16, 128, 16}}},
        {PixelRow::Yuy2, {3, 1}, {{16, 128, 16, 128, kOld, kOld, kOld, kOld}}},
        {PixelRow::Nv12, {6, 2}, {Bytes(12, 16), Bytes(6, 128)}},
    };
    for (const auto& [row, size, expected] : cases) {
        PictureImage image({row, size});
        EXPECT_EQ(fillImageBlack(image), Result::Ok);
        EXPECT_EQ(image.picture.bytes, expected);
        EXPECT_EQ(image.locks, 0);
        image.isLockable = false;
        EXPECT_EQ(fillImageBlack(image), Result::False);
    }
    PictureImage planar({PixelRow::Planar420, {2, 2}});
    EXPECT_EQ(fillImageBlack(planar), Result::False);
}

/// Three rows of four characters.
struct TextPlane {
    // Must stay declared before the plane, whose initialiser takes a pointer into this string. For
    // the same reason a copied TextPlane would still point at the text of the original.
    std::string text = "............";
    MemPlane plane{reinterpret_cast<uint8_t*>(text.data()), 4, 1, 4, 3};
};

TEST(PlaneFill, StaysInsideThePlane)
{
    constexpr FillPattern kOne{1, 0, {'x'}}, kTwo{1, 2, {'a', 'b'}};
    TextPlane rect, border, spans;
    // Clipping leaves columns 1 to 3 of rows 1 and 2. The two-byte pattern is laid from the even
    // column 0 and in whole pairs, so each row gets one "ab".
    fillPlaneRect(rect.plane, {1, 1, 9, 9}, kTwo);
    // Changes nothing: this pattern starts with 2, where the patterns that do write to this plane
    // start with 1.
    fillPlaneRect(rect.plane, {0, 0, 4, 3}, {2, 1, {'n', 'o'}});
    EXPECT_EQ(rect.text, "....ab..ab..");

    EXPECT_FALSE(fillBorder(border.plane, {3, 0, 2, 1}, kTwo));
    EXPECT_TRUE(fillBorder(border.plane, {1, 1, 2, 1}, kOne));
    EXPECT_EQ(border.text, "xxxxx..xxxxx");

    // The offset moves each span right by 1 and up by 1, so the first and last fall outside the
    // plane. The second becomes -4 to 1.6, rounded and clipped to columns 0 and 1; the third is
    // reversed and empty; the fourth becomes 2.4 to 100, which is columns 2 and 3.
    const RowSpan rows[] = {{0, 4}, {-5, 0.6f}, {2, 1}, {1.4f, 99}, {0, 4}};
    EXPECT_TRUE(fillRowSpans(spans.plane, {1, -1}, rows, kOne));
    EXPECT_EQ(spans.text, "xx........xx");
}

TEST(PlaneCopy, CopiesOnlyRectanglesThatBothPlanesHold)
{
    const TextPlane source{"abcdefghijkl"};
    TextPlane destination;
    // Unlike the fills, a copy is not clipped. Here the source would reach column 4, and in the
    // next call the destination would reach row 3; both are refused.
    EXPECT_FALSE(copyPlaneRect(source.plane, {3, 0}, destination.plane, {}, {2, 1}));
    EXPECT_FALSE(copyPlaneRect(source.plane, {}, destination.plane, {0, 2}, {2, 2}));
    EXPECT_TRUE(copyPlaneRect(source.plane, {1, 0}, destination.plane, {2, 1}, {2, 2}));
    EXPECT_EQ(destination.text, "......bc..fg");
}

} // namespace
} // namespace Tollerwyn::Test
