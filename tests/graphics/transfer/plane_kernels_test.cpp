/*
 * Checks pixel kernels byte for byte against results reached another way. repacked() converts
 * through MemPlaneTransfer and inVideoRange() scales samples in plain arithmetic; chained, they
 * give what a JPEG kernel must match in one pass. The PlaneKernels tests run for the entries of
 * kBuilds and hand features() to the kernels, while the test of deep 4:2:2 formats stands alone.
 */
#include "graphics/transfer/jpeg_range.h"
#include "graphics/transfer/mem_plane_transfer.h"
#include "graphics/transfer/plane_repacking.h"
#include "tests/support/builds.h"
#include "tests/support/picture.h"

#include <cstring>

namespace Tollerwyn::Test {
namespace {

using namespace Graphics;
using namespace Graphics::YCbCr;
using namespace Video;
using enum PixelRow;
using Bytes = std::vector<uint8_t>;

Picture repacked(const Picture& source, PixelRow to, CpuFeatures features = cpuFeatures())
{
    Picture result(to, source.planes()[0].size());
    EXPECT_EQ(MemPlaneTransfer::select({source.row(), {}, to}, features)(source.planes(), result.planes()),
              ResultCode::Ok);
    return result;
}

Picture inVideoRange(Picture picture)
{
    // Plane 0 is taken as luma and any other as chroma, so the picture must not be packed. Luma 0
    // to 255 becomes 16 to 235 and chroma 16 to 240, with a neutral 128 staying 128. Adding 16384,
    // half of 1 << 15, rounds to the nearest.
    for (size_t i = 0; i < picture.bytes.size(); ++i) {
        for (uint8_t& sample : picture.bytes[i])
            sample = ((sample * (i == 0 ? 28142 : 28784) + 16384) >> 15) + 16;
    }
    return picture;
}

using PlaneKernels = EachBuild;

TEST_P(PlaneKernels, ScaleJpegToVideoRange)
{
    for (const int width : {2, 8, 15, 16, 31, 34, 70, 1280}) {
        for (const auto& [planarRow, biplanarRow, packedRow] :
             {std::tuple{Planar420, Nv12, Yuy2}, {Planar422, Biplanar422, Uyvy}}) {
            SCOPED_TRACE(width);
            const Size size{width, 5};
            const uint32_t divisor = pixelLayout(planarRow).yDivisor;
            const bool chromaFirst = packedRow == Uyvy;
            const Picture planar = Picture::noise(planarRow, size), biplanar = repacked(planar, biplanarRow);
            // The expected picture is scaled while planar and packed afterwards. The packed source
            // is Uyvy in both cases, so for Yuy2 the kernel must also swap luma and chroma.
            const Picture packed = repacked(planar, Uyvy), expected = repacked(inVideoRange(planar), packedRow);
            const MemPlaneList p = planar.planes(), b = biplanar.planes();

            const Picture results[] = {{packedRow, size}, {packedRow, size}, {packedRow, size}};
            EXPECT_TRUE(convertJpegPlanesTo422Packed(p[0], p[1], p[2], divisor, results[0].planes()[0], chromaFirst,
                                                     features()));
            EXPECT_TRUE(
                convertJpegBiplanarTo422Packed(b[0], b[1], divisor, results[1].planes()[0], chromaFirst, features()));
            EXPECT_TRUE(
                convertJpeg422Packed(packed.planes()[0], true, results[2].planes()[0], chromaFirst, features()));
            for (const Picture& result : results)
                EXPECT_EQ(result.bytes, expected.bytes);

            const Picture scaled(biplanarRow, size);
            EXPECT_TRUE(convertJpegBiplanar(b[0], b[1], scaled.planes()[0], scaled.planes()[1], features()));
            EXPECT_EQ(scaled.bytes, inVideoRange(biplanar).bytes);
            // b[1] interleaves two chroma channels where a plane of one is wanted, which must be
            // refused.
            EXPECT_FALSE(
                convertJpegPlanesTo422Packed(p[0], b[1], p[2], divisor, results[0].planes()[0], false, features()));
        }
    }
}

TEST_P(PlaneKernels, ScaleJpegIntoASmallerDestinationOnlyWhereItLies)
{
    // The smaller destination gets the top left 24 by 4 pixels of the full conversion: the kernels
    // crop and do not scale to fit.
    constexpr Size kSource{40, 6}, kPart{24, 4};
    constexpr uint32_t kPadding = 8;
    const Picture planar = Picture::noise(Planar420, kSource), biplanar = repacked(planar, Nv12);
    const Picture packed = repacked(planar, Uyvy), whole(Uyvy, kSource);
    const MemPlaneList p = planar.planes(), b = biplanar.planes();
    ASSERT_TRUE(convertJpegPlanesTo422Packed(p[0], p[1], p[2], 2, whole.planes()[0], true, features()));

    const Picture parts[] = {{Uyvy, kPart, kPadding}, {Uyvy, kPart, kPadding}, {Uyvy, kPart, kPadding}};
    EXPECT_TRUE(convertJpegPlanesTo422Packed(p[0], p[1], p[2], 2, parts[0].planes()[0], true, features()));
    EXPECT_TRUE(convertJpegBiplanarTo422Packed(b[0], b[1], 2, parts[1].planes()[0], true, features()));
    EXPECT_TRUE(convertJpeg422Packed(packed.planes()[0], true, parts[2].planes()[0], true, features()));
    const MemPlane part = parts[0].planes()[0];
    // Starts as kUntouched and receives all but the last kPadding bytes of a row, so a write into
    // the padding shows up as a difference.
    Bytes expected(parts[0].bytes[0].size(), Picture::kUntouched);
    for (int y = 0; y < kPart.height; ++y)
        std::copy_n(whole.planes()[0].row(y), part.rowBytes - kPadding, &expected[y * part.rowBytes]);
    for (const Picture& result : parts)
        EXPECT_EQ(result.bytes[0], expected);
}

TEST_P(PlaneKernels, MoveTheChannelsOfRgba)
{
    for (const int width : {1, 15, 16, 38}) {
        SCOPED_TRACE(width);
        const Size size{width, 2};
        const Picture argb = Picture::noise(Argb, size), bgra(Bgra, size), channels(Planar444, size);
        const MemPlane source = argb.planes()[0];
        // Neither buffer has gaps between its two rows, so the loop below can run one index
        // through both.
        Bytes rgb(width * 6), alpha(width * 2);
        const MemPlane rgbPlane{rgb.data(), 3u * width, 3, width, 2};
        MemPlaneList split = channels.planes();
        EXPECT_EQ(splitRGBA(source, ChannelOrder::Argb, split, features()), ResultCode::Ok);
        split[3] = {alpha.data(), 1u * width, 1, width, 2};
        EXPECT_EQ(splitRGBA(source, ChannelOrder::Argb, split, features()), ResultCode::Ok);
        // The map picks source bytes, and 1, 2, 3 skip the alpha of Argb. A pixel 10, 20, 30, 40
        // becomes 20, 30, 40, which the next call turns into 40, 30, 20, 77.
        EXPECT_EQ(copyRGBAToRGB(source, rgbPlane, {1, 2, 3, 0}, features()), ResultCode::Ok);
        EXPECT_EQ(copyRGBToRGBA(rgbPlane, bgra.planes()[0], {2, 1, 0, 3}, 77, features()), ResultCode::Ok);
        for (int i = 0; i < width * 2; ++i) {
            const uint8_t* pixel = &argb.bytes[0][4 * i];
            ASSERT_EQ(Bytes(pixel, pixel + 4),
                      (Bytes{alpha[i], channels.bytes[0][i], channels.bytes[1][i], channels.bytes[2][i]}));
            ASSERT_EQ(std::memcmp(&bgra.bytes[0][4 * i], Bytes{pixel[3], pixel[2], pixel[1], 77}.data(), 4), 0);
        }
        // A four-byte pixel has no byte 4, and the next call passes four-byte pixels as its RGB
        // source.
        EXPECT_EQ(copyRGBAToRGB(source, rgbPlane, {1, 2, 4, 0}, features()), ResultCode::BadParameters);
        EXPECT_EQ(copyRGBToRGBA(source, source, {0, 1, 2, 3}, 0, features()), ResultCode::BadParameters);

        // Overwrites the first channel, so it has to follow the comparisons above.
        EXPECT_EQ(convertRGBAToLuma(source, ChannelOrder::Argb, split[0], {}, features()), ResultCode::Ok);
        if (width % 2 == 0) {
            EXPECT_EQ(channels.bytes[0], repacked(argb, Nv12, features()).bytes[0]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Build, PlaneKernels, kBuilds, nameOfBuild);

TEST(PlaneRepacking, ReducesAndExpandsDeepPacked422)
{
    constexpr Size kSize{8, 1};
    // V216 holds the same samples in 16 bits, so both reductions must agree. They drop the low
    // bits without rounding: a 10-bit 515 is 128.75 in 8 bits and gives 128.
    const Picture v210 = Picture::noise(V210, kSize), v216 = repacked(repacked(v210, P216), V216);
    const Picture from10(Uyvy, kSize), from16(Uyvy, kSize), expanded(YCbCrA16, kSize);
    EXPECT_EQ(copy422Packed10To422Packed(v210.planes()[0], from10.planes()[0]), ResultCode::Ok);
    EXPECT_EQ(copyHighBytes(v216.planes()[0], from16.planes()[0]), ResultCode::Ok);
    EXPECT_EQ(from10.bytes, from16.bytes);
    EXPECT_EQ(from16.bytes[0][15], v216.bytes[0][31]);

    EXPECT_EQ(copy422Packed16To444YCbCr16(v216.planes()[0], expanded.planes()[0]), ResultCode::Ok);
    // Two pixels share 8 bytes, so the last of the four pairs starts at 24. Its second pixel has
    // its own luma in bytes 6 and 7, shares the chroma at 0 and 4, and gets full alpha.
    const uint8_t* pair = &v216.bytes[0][24];
    EXPECT_EQ(Bytes(expanded.bytes[0].end() - 8, expanded.bytes[0].end()),
              (Bytes{pair[6], pair[7], pair[0], pair[1], pair[4], pair[5], 255, 255}));
}

} // namespace
} // namespace Tollerwyn::Test
