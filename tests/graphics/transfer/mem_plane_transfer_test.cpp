/*
 * Converts pictures through the functions that MemPlaneTransfer::select returns and works out anew
 * what each pixel should be. Reader unpacks the layouts into channel numbers, expectedAt turns the
 * source's numbers into those due in the destination, and converts holds a result against both
 * these and the plain build. New pictures are filled with Picture::kUntouched, which shows what a
 * transfer wrote and, after a refusal, that it wrote nothing. The Transfer suite runs once for
 * each build, while the tests of selection stand apart and run once.
 */
#include "graphics/transfer/mem_plane_transfer.h"

#include "core/source/common/plane_copy.h"
#include "graphics/transfer/kernels/kernel_runner.h"
#include "tests/graphics/transfer/builds.h"
#include "tests/support/files.h"
#include "tests/support/picture.h"
#include "tests/support/shell.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Tollerwyn::Test {
namespace {

using namespace Graphics;
using namespace Graphics::YCbCr;
using namespace Video;
using enum PixelRow;
using Bytes = std::vector<uint8_t>;

struct Route {
    PixelRow from, to;
};

std::ostream& operator<<(std::ostream& out, Route route)
{
    return out << "row " << static_cast<int>(route.from) << " to " << static_cast<int>(route.to);
}

// Every kernel, and every setting that changes what one does.
constexpr Route kConversions[] = {
    {Nv12, Bgra},
    {Biplanar422, Argb},
    {Planar420, Rgba},
    {Planar422, Abgr},
    {Planar411, Bgra},
    {Uyvy, Argb},
    {Yuy2, Rgba},
    {P016, Bgra},
    {P216, Abgr},
    {Planar420P12, Bgra},
    {Planar422P10Swapped, Rgba},
    {Planar444P12Swapped, Argb},
    {Planar422P16, Bgra},
    {Bgra, Nv12},
    {Abgr, Nv12},
    {Argb, Biplanar422},
    {Rgba, Uyvy},
    {Abgr, Yuy2},
};
// No route here passes between RGBA and YCbCr, so no matrix is involved and results can be held to
// a tolerance of zero. The last two routes are plain copies.
constexpr Route kRepackings[] = {
    {Bgra, Argb},
    {Argb, Rgba},
    {Rgba, Abgr},
    {Yuy2, Uyvy},
    {Uyvy, Yuy2},
    {Uyvy, Nv12},
    {Yuy2, Nv12},
    {Yuy2, Biplanar422},
    {Nv12, Uyvy},
    {Biplanar422, Yuy2},
    {Planar420, Uyvy},
    {Planar422, Yuy2},
    {Planar420, Nv12},
    {Planar422, Nv12},
    {Planar420, Biplanar422},
    {Planar422, Biplanar422},
    {Planar411, Uyvy},
    {Planar411, Yuy2},
    {Planar411, Nv12},
    {Planar411, Biplanar422},
    {V210, P216},
    {V210, YCbCr10A2},
    {V216, P216},
    {V216, YCbCr10A2},
    {P216, V210},
    {P216, V216},
    {P016, YCbCr10A2},
    {Planar422P10, Planar422P16Swapped},
    {Planar420P16Swapped, Planar420P10},
    {Planar420P12Swapped, P016},
    {Planar422P10, P216},
    {Planar422P10Swapped, Nv12},
    {Planar420P16, Nv12},
    {Planar420P12Swapped, YCbCr10A2},
    {Planar422P16, YCbCr10A2},
    {Biplanar422, Biplanar422},
    {V210, V210},
};
// expectAtEverySize goes through these in turn with the sizes, so each route meets limited and
// full range without running every combination.
const ColorMatrix kMatrices[] = {kBt601Limited, kBt709Limited, kBt2020Limited, kBt601Full, kBt709Limited.fullRange()};
// Neither 0 nor 255, so an alpha that was left out or set to opaque shows up.
constexpr uint8_t kAlpha = 200;

bool isRgba(PixelRow row)
{
    // Relies on the four 8-bit RGBA orders being the first values of the enumeration, with Bgra
    // the last of them.
    return row <= Bgra;
}

/// Reads any layout, in a way that shares nothing with the kernels.
class Reader {
public:
    explicit Reader(const Picture& picture) : layout(pixelLayout(picture.row())), list_(picture.planes()) {}

    /// Channel 0 to 3 of RGBA, or 0 to 2 of YCbCr, in the layout's own bits.
    int at(int x, int y, int channel) const
    {
        const MemPlane* planes = list_.planes.data();
        const uint8_t* row = planes[0].row(y);
        if (isRgba(layout.row)) {
            // Indexed by the value of the row. The position of the channel's letter is its byte:
            // red in "BGRA" is byte 2.
            const char* order = std::array{"ARGB", "RGBA", "ABGR", "BGRA"}[static_cast<size_t>(layout.row)];
            return row[4 * x + (std::strchr(order, "RGBA"[channel]) - order)];
        }
        if (layout.row == YCbCr10A2)
            return word(row + 4 * x, 4) >> 10 * channel & 1023;
        if (layout.planeCount == 1) {
            // In 8-bit packings an odd last column reads the chroma of the pair before it: column
            // 6 of 7 uses pair 2, not 3. Wider packings store whole blocks, so there every column
            // has a pair. An 8-bit picture one pixel wide has no pair to read.
            const int pair = layout.bitsPerComponent == 8 ? std::min(x / 2, planes[0].width / 2 - 1) : x / 2;
            // Counts samples in the order Cb, Y, Cr, Y. Column 3 has its luma at 7 and its red
            // difference at 4 * 1 + 2 = 6.
            const int index = channel == 0 ? 2 * x + 1 : 4 * pair + 2 * (channel - 1);
            if (layout.row == V210)
                return word(row + index / 3 * 4, 4) >> index % 3 * 10 & 1023;
            // Yuy2 has luma first, which swaps the two bytes of each pair; the exclusive or with 1
            // does just that.
            return layout.row == V216 ? word(row + 2 * index, 2) : row[index ^ (layout.row == Yuy2)];
        }
        const int bytes = layout.bytesPerElement[0];
        if (channel == 0)
            return word(row + bytes * x, bytes);
        // With two planes both chroma channels sit in plane 1, side by side in one element; with
        // three, the channel number is the plane number.
        const MemPlane& plane = planes[layout.planeCount == 2 ? 1 : channel];
        // The limits let an odd last column or row share the last chroma sample: column 6 of 7
        // would be chroma column 3, but the plane ends at 2.
        const uint8_t* element =
            plane.at(std::min(x / layout.xDivisor, plane.width - 1), std::min(y / layout.yDivisor, plane.height - 1));
        return word(element + (layout.planeCount == 2 ? (channel - 1) * bytes : 0), bytes);
    }

    /// The same in another depth. Only the 10-bit packings round.
    int at(int x, int y, int channel, const PixelLayout& as) const
    {
        // Every depth passes through 16 bits. Narrowing truncates, except to the 10-bit packings,
        // where half a step is added first: 1000 becomes (1000 + 32) >> 6 = 16 and not 15. The
        // limit of 65535 keeps the largest samples from rounding up to 1024, which ten bits cannot
        // hold.
        const int wide = at(x, y, channel) << (16 - layout.bitsPerComponent);
        const bool rounds = as.row == V210 || as.row == YCbCr10A2;
        return std::min(wide + (rounds ? 32 : 0), 65535) >> (16 - as.bitsPerComponent);
    }

    const PixelLayout& layout;

private:
    uint32_t word(const uint8_t* bytes, int count) const
    {
        uint32_t value = 0;
        std::memcpy(&value, bytes, count);
        // Exchanges the bytes of a 16-bit sample, 0x1234 for 0x3412. The mask drops what the shift
        // pushed above them.
        return layout.has(LayoutFlag::ByteSwapped) ? (value >> 8 | value << 8) & 0xFFFF : value;
    }

    // Points into the picture, which must therefore outlive the reader.
    MemPlaneList list_;
};

// The formulas of ITU-T H.273.

double rgbaFromYCbCr(const Reader& source, int x, int y, int channel, const ColorMatrix& m)
{
    // Deeper sources are first cut to eight bits, without rounding, and the formula works on
    // those.
    const PixelLayout& eightBits = pixelLayout(Bgra);
    // Luma below the offset counts as black before chroma is added, so it cannot darken a coloured
    // pixel further.
    const double luma = std::max(source.at(x, y, 0, eightBits) - m.lumaOffset, 0) / double{m.lumaScale};
    const double blue = luma + 2.0 * (1 - m.kb) * (source.at(x, y, 1, eightBits) - 128) / m.chromaScale;
    const double red = luma + 2.0 * (1 - m.kr) * (source.at(x, y, 2, eightBits) - 128) / m.chromaScale;
    // Green is what remains of luma once red and blue have taken their shares. Both go in
    // unclamped; only the finished channel is limited to 0 to 255.
    const double channels[] = {red, (luma - m.kr * red - m.kb * blue) / (1.0 - m.kr - m.kb), blue, kAlpha};
    return std::clamp(channels[channel], 0.0, 255.0);
}

double yCbCrFromRgba(const Reader& source, int x, int y, int channel, const ColorMatrix& m)
{
    const double red = source.at(x, y, 0), green = source.at(x, y, 1), blue = source.at(x, y, 2);
    const double luma = m.kr * red + (1.0 - m.kr - m.kb) * green + m.kb * blue;
    if (channel == 0)
        return m.lumaOffset + m.lumaScale * luma;
    // Dividing by 1 - kb makes pure blue give the full 255 whatever the matrix. Half of that,
    // scaled, is added to the centre of 128.
    return 128 + m.chromaScale * 0.5 * (channel == 1 ? (blue - luma) / (1 - m.kb) : (red - luma) / (1 - m.kr));
}

double expectedAt(const Reader& source, const PixelLayout& to, int x, int y, int channel, const ColorMatrix& m)
{
    const bool fromRgba = isRgba(source.layout.row);
    if (isRgba(to.row))
        return fromRgba ? source.at(x, y, channel) : rgbaFromYCbCr(source, x, y, channel, m);
    if (channel == 0)
        return fromRgba ? yCbCrFromRgba(source, x, y, 0, m) : source.at(x, y, 0, to);
    // The chroma of one row. An RGBA source has chroma for each pixel, so the two columns of a
    // pair are averaged; a YCbCr source is read as it is stored.
    const auto inRow = [&](int row) -> double {
        if (!fromRgba)
            return source.at(x, row, channel, to);
        return (yCbCrFromRgba(source, x & ~1, row, channel, m) + yCbCrFromRgba(source, x | 1, row, channel, m)) / 2;
    };
    // Callers pass a pixel from chromaPixel, so the partner row and column lie inside the picture.
    const double mean = to.yDivisor == 2 ? (inRow(y & ~1) + inRow(y | 1)) / 2 : inRow(y);
    // Stored chroma rows are averaged with halves going up, 100 and 101 to 101, which must match
    // exactly. Values from RGBA stay fractional and are compared with a tolerance.
    return fromRgba ? mean : std::ceil(mean);
}

/// The pixel whose chroma a pixel of the destination shows. A last column or row that is not part of a pair has no
/// chroma of its own, but shares that of the pair before, unless the layout is stored in whole blocks. Negative where
/// there is no chroma at all.
Point chromaPixel(const PixelLayout& to, Size size, int x, int y)
{
    if (to.xDivisor == 1)
        return {x, y};
    const bool inWholeBlocks = to.planeCount == 1 && to.bitsPerComponent > 8;
    // A 7x5 picture in 4:2:0 turns column 6 into 5 and row 4 into 3. With a width of 1 the result
    // is 1 / 2 * 2 - 1 = -1, the sign for no chroma.
    return {inWholeBlocks ? x : std::min(x, size.width / 2 * 2 - 1),
            to.yDivisor == 1 ? y : std::min(y, size.height / 2 * 2 - 1)};
}

bool mayRefuse(Route route, Size size)
{
    const PixelLayout &from = pixelLayout(route.from), &to = pixelLayout(route.to);
    // Only the source is looked at: a destination too small for chroma is simply written without
    // any.
    const bool lacksChroma = size.width < from.xDivisor || size.height < from.yDivisor;
    const bool isOdd = size.width % 2 != 0 || size.height % from.yDivisor != 0;
    const bool involvesPacking = from.planeCount == 1 || to.planeCount == 1;
    // Allows a refusal but does not demand one. At a width of 7, Planar422P16 to YCbCr10A2 may be
    // refused, having 3 + 1 planes, but V210 to YCbCr10A2 may not, having 1 + 1.
    return lacksChroma || (isOdd && to.bitsPerComponent > 8 && involvesPacking && from.planeCount + to.planeCount > 2);
}

bool isUntouched(const Picture& picture)
{
    // Looks at every byte, the padding after the rows included.
    return std::ranges::all_of(picture.bytes, [](const Bytes& plane) {
        return std::ranges::count(plane, Picture::kUntouched) == std::ssize(plane);
    });
}

/// The bytes of the picture's pixels, without what follows them in their rows.
Bytes pixelBytes(const Picture& picture)
{
    const PixelLayout& layout = pixelLayout(picture.row());
    Bytes bytes;
    const MemPlaneList planes = picture.planes();
    for (uint32_t i = 0; i < planes.count; ++i) {
        const MemPlane& plane = planes[i];
        // Layouts stored in blocks have no element size, so the width is rounded up to whole
        // blocks: 7 columns of V210, with 6 to a block of 16 bytes, take 32 bytes.
        const int64_t used = plane.bytesPerElement != 0 ? int64_t{plane.width} * plane.bytesPerElement
                                                        : (plane.width + layout.pixelsPerBlock - 1) /
                                                              layout.pixelsPerBlock * layout.bytesPerBlock;
        for (int32_t y = 0; y < plane.height; ++y)
            bytes.insert(bytes.end(), plane.row(y), plane.row(y) + used);
    }
    return bytes;
}

class Transfer : public EachBuild {
protected:
    // The default for `cpu` is evaluated at each call and so follows the build under test.
    static TransferFunction select(Route route, const ColorMatrix& matrix = {}, CpuFeatures cpu = features())
    {
        // The other side's matrix must not count.
        constexpr ColorMatrix kWrong{0.5f, 0.4f};
        const bool fromRgba = isRgba(route.from);
        return MemPlaneTransfer::select(
            {route.from, fromRgba ? kWrong : matrix, route.to, fromRgba ? matrix : kWrong, kAlpha}, cpu);
    }

    static Picture convert(const Picture& source, PixelRow to, const ColorMatrix& matrix = {})
    {
        Picture result(to, source.planes()[0].size());
        // A failed expectation does not stop the function, so after a refusal the caller gets an
        // untouched picture.
        EXPECT_EQ(select({source.row(), to}, matrix)(source.planes(), result.planes()), ResultCode::Ok);
        return result;
    }

    // Fills the first plane only, which is enough for the packed and RGBA rows it is used with.
    static Picture pictureOf(PixelRow row, Size size, const Bytes& pattern)
    {
        Picture picture(row, size);
        for (size_t i = 0; i < picture.bytes[0].size(); ++i)
            picture.bytes[0][i] = pattern[i % pattern.size()];
        return picture;
    }

    /// Against the formulas, and against the plain build.
    static testing::AssertionResult converts(Route route, Size size, const ColorMatrix& matrix, int tolerance)
    {
        const auto failure = [&] {
            return testing::AssertionFailure() << route << ", " << size.width << "x" << size.height;
        };
        const Picture source = Picture::noise(route.from, size, size.width);
        // These are const, yet the transfer writes their pixels: planes() hands out writable
        // pointers either way.
        const Picture ours(route.to, size), plain(route.to, size);
        const ResultCode result = select(route, matrix)(source.planes(), ours.planes());
        // The plain build runs on the same source, and both must agree on the result code before
        // any pixel is compared.
        if (result != select(route, matrix, CpuFeatures(featureBit(CpuLevel::Plain)))(source.planes(), plain.planes()))
            return failure() << ": the builds answer differently";
        if (result != ResultCode::Ok) {
            // A refusal passes only with this code, for a size that may be refused, and with
            // nothing written.
            if (result == ResultCode::BadParameters && mayRefuse(route, size) && isUntouched(ours))
                return testing::AssertionSuccess();
            return failure() << ": refused";
        }
        for (size_t i = 0; i < ours.bytes.size(); ++i) {
            // Compares bytes, not samples. That is sound for a tolerance of 1 because every
            // destination in kConversions has 8-bit samples; the deeper ones are run with 0.
            if (!std::ranges::equal(ours.bytes[i], plain.bytes[i],
                                    [=](int a, int b) { return std::abs(a - b) <= tolerance; }))
                return failure() << ": differs from the plain build";
        }
        const Reader in(source), out(ours);
        for (int i = 0; i < size.width * size.height; ++i) {
            const int x = i % size.width, y = i / size.width;
            for (int channel = 0; channel < (isRgba(route.to) ? 4 : 3); ++channel) {
                // Luma and RGBA are judged at the pixel itself, chroma at the pixel whose chroma
                // this one shares.
                const Point from = channel == 0 || isRgba(route.to) ? Point{x, y} : chromaPixel(out.layout, size, x, y);
                if (from.x < 0 || from.y < 0)
                    continue;
                const double expected = expectedAt(in, out.layout, from.x, from.y, channel, matrix);
                if (std::abs(out.at(x, y, channel) - expected) > tolerance)
                    return failure() << ": channel " << channel << " at " << x << "," << y << " is "
                                     << out.at(x, y, channel) << ", not " << expected;
            }
        }
        return testing::AssertionSuccess();
    }

    static void expectAtEverySize(std::span<const Route> routes, int tolerance)
    {
        std::vector<Size> sizes{{1280, 2}, {1280, 3}, {48, 1}};
        // Heights of 2, 3 and 4 take turns with the width, so odd heights meet both odd and even
        // widths: 1 and 4 both get 3 rows.
        for (int width = 1; width <= 70; ++width)
            sizes.push_back({width, width % 3 == 0 ? 2 : width % 3 == 1 ? 3 : 4});
        for (const Route route : routes) {
            // The 73 sizes step through the five matrices. A failed ASSERT leaves this helper at
            // the first bad size.
            for (size_t i = 0; i < sizes.size(); ++i)
                ASSERT_TRUE(converts(route, sizes[i], kMatrices[i % std::size(kMatrices)], tolerance));
        }
    }
};

TEST_P(Transfer, ConvertsColoursWithinOneLevel)
{
    expectAtEverySize(kConversions, 1);
}

TEST_P(Transfer, RepacksExactly)
{
    expectAtEverySize(kRepackings, 0);
}

TEST_P(Transfer, WritesAllOfTheDestinationOrNothing)
{
    // Two destinations that start with other bytes come out the same only where every byte was written. The sizes end
    // within pairs of columns and rows, and within the four columns of 4:1:1 chroma.
    for (const std::span<const Route> routes : {std::span<const Route>(kConversions), {kRepackings}}) {
        for (const Route route : routes) {
            for (const Size size : {Size{6, 3}, Size{7, 5}, Size{11, 1}, Size{37, 2}, Size{70, 3}}) {
                SCOPED_TRACE(testing::Message() << route << ", " << size.width << "x" << size.height);
                const Picture source = Picture::noise(route.from, size);
                const Picture first(route.to, size);
                Picture second(route.to, size);
                // The complement differs from kUntouched in every bit, so a byte that was skipped
                // cannot be equal in both pictures.
                for (Bytes& plane : second.bytes)
                    std::ranges::fill(plane, ~Picture::kUntouched);
                const ResultCode result = select(route)(source.planes(), first.planes());
                EXPECT_EQ(select(route)(source.planes(), second.planes()), result);
                if (result == ResultCode::Ok)
                    EXPECT_TRUE(pixelBytes(first) == pixelBytes(second));
                else
                    EXPECT_TRUE(isUntouched(first));
            }
        }
    }
}

TEST_P(Transfer, GivesALastColumnOfPackedPixelsItsOwnChroma)
{
    // Black, with a blue last column: the last pixel gets blue's luma and its blue-difference, not the mean of a pair.
    constexpr Size kSize{3, 2};
    Picture source(Bgra, kSize);
    for (int y = 0; y < kSize.height; ++y) {
        for (int x = 0; x < kSize.width; ++x)
            std::ranges::copy(x == 2 ? Bytes{255, 0, 0, 255} : Bytes{0, 0, 0, 255}, source.planes()[0].at(x, y));
    }
    for (const PixelRow to : {Yuy2, Uyvy}) {
        const Picture result = convert(source, to, kBt709Limited);
        for (int y = 0; y < kSize.height; ++y) {
            // The third pixel has two bytes, luma and blue difference, with no place left for a
            // red difference. The flag serves as an index: Uyvy has its luma at byte 1, Yuy2 at
            // byte 0.
            const uint8_t* pixel = result.planes()[0].at(2, y);
            const bool chromaFirst = to == Uyvy;
            // Blue's luma is 16 + 0.0722 * 219, about 32. The mean with a black neighbour would
            // give a blue difference of 184 and not 240.
            EXPECT_NEAR(pixel[chromaFirst], 32, 1) << "luma in row " << y;
            EXPECT_NEAR(pixel[!chromaFirst], 240, 1) << "blue difference in row " << y;
        }
    }
}

TEST_P(Transfer, RoundsInItsOwnWay)
{
    const auto rgb = [](uint8_t y, uint8_t cb, uint8_t cr, int width = 32) {
        const Bytes row = convert(pictureOf(Yuy2, {width, 1}, {y, cb, y, cr}), Rgba, kBt601Limited).bytes[0];
        return Bytes(row.begin(), row.begin() + 3);
    };
    EXPECT_EQ(rgb(0, 128, 128), (Bytes{0, 0, 0}));
    EXPECT_EQ(rgb(235, 128, 128), (Bytes{255, 255, 255}));
    // The formula gives a green of about 155.48, so 155 and 156 are both within one level. The
    // three values are for the plain build, the SSSE3 build and those above.
    EXPECT_EQ(rgb(128, 64, 128), byBuild<Bytes>({130, 155, 1}, {130, 155, 1}, {130, 156, 1}));
    EXPECT_EQ(rgb(30, 196, 16), byBuild<Bytes>({0, 81, 154}, {0, 81, 153}, {0, 81, 154}));
    // At 14 columns the highest builds give 153 like the SSSE3 build, and not their own 154 from
    // 32 columns: their rounding depends on the width.
    EXPECT_EQ(rgb(30, 196, 16, 14), byBuild<Bytes>({0, 81, 154}, {0, 81, 153}, {0, 81, 153}));

    const auto yCbCr = [](uint8_t r, uint8_t g, uint8_t b, const ColorMatrix& matrix, PixelRow to) {
        const Picture result = convert(pictureOf(Rgba, {32, 2}, {r, g, b, 0}), to, matrix);
        return Bytes{result.bytes[0][0], result.bytes[1][0], result.bytes[1][1]};
    };
    EXPECT_EQ(yCbCr(255, 255, 255, kBt709Limited, Nv12), (Bytes{235, 128, 128}));
    EXPECT_EQ(yCbCr(0, 0, 0, kBt709Limited, Nv12), (Bytes{16, 128, 128}));
    // Here the blue difference comes to about 188.46, again between the two answers.
    EXPECT_EQ(yCbCr(16, 128, 240, kBt709Limited, Biplanar422),
              byBuild<Bytes>({112, 188, 74}, {112, 188, 74}, {112, 189, 74}));
    for (const ColorMatrix& matrix : {kBt601Limited, kBt709Limited, kBt2020Limited}) {
        // In full range pure blue reaches 128 + 127.5, which must stop at 255 and not wrap round
        // to 0.
        EXPECT_EQ(yCbCr(0, 0, 255, matrix.fullRange(), Nv12)[1], 255);
        EXPECT_EQ(yCbCr(255, 0, 0, matrix.fullRange(), Nv12)[2], 255);
    }
}

TEST_P(Transfer, RunsTheBuildThatWasAskedFor)
{
    const auto check = [](KernelName name, const KernelSet* best) {
        // Compares function addresses, so a build that silently used another's kernel is caught
        // even where the pixels agree.
        EXPECT_EQ(chooseKernel(name, features(), 64).run, (byBuild(&kPlainKernels, &kSsse3Kernels, best)->*name).run);
    };
    check(&KernelSet::ycbcr411PlanarToRGBA, &kAvx2Kernels);
    check(&KernelSet::jpegPlanarTo422Packed, &kAvx2Kernels);
    // For this kernel the SSSE3 one is also expected at the highest level.
    check(&KernelSet::copy42xBi16To422Packed10, &kSsse3Kernels);
}

TEST_P(Transfer, ClipsToTheSmallerSideOrRefuses)
{
    // A narrower and shorter destination with padding after its rows, and one larger than the source all round.
    const std::pair<Size, uint32_t> destinations[] = {{{36, 4}, 40}, {{72, 9}, 0}};
    for (const std::span<const Route> routes : {std::span<const Route>(kConversions), {kRepackings}}) {
        for (const Route route : routes) {
            for (const auto& [size, padding] : destinations) {
                SCOPED_TRACE(testing::Message() << route << ", " << size.width << "x" << size.height);
                const Picture source = Picture::noise(route.from, {60, 6});
                const Picture whole = convert(source, route.to);
                const Picture part(route.to, size, padding);
                const ResultCode result = select(route)(source.planes(), part.planes());
                if (result != ResultCode::Ok) {
                    EXPECT_EQ(result, ResultCode::BadParameters);
                    // Only deep sources going to YCbCr may insist on equal sizes, and they too
                    // must leave the destination alone.
                    EXPECT_TRUE(!isRgba(route.to) && pixelLayout(route.from).bitsPerComponent > 8 && isUntouched(part));
                    continue;
                }
                for (size_t i = 0; i < part.bytes.size(); ++i) {
                    const MemPlane plane = part.planes()[i], from = whole.planes()[i];
                    // Starts as untouched and takes over just the area common to both pictures.
                    // Padding, and whatever lies beyond the source, must therefore keep its old
                    // bytes.
                    Bytes expected(part.bytes[i].size(), Picture::kUntouched);
                    for (int y = 0; y < std::min(plane.height, from.height); ++y)
                        std::copy_n(from.row(y), std::min(plane.rowBytes - padding, from.rowBytes),
                                    &expected[y * plane.rowBytes]);
                    EXPECT_EQ(part.bytes[i], expected) << "plane " << i;
                }
            }
        }
    }
}

TEST_P(Transfer, RefusesPlanesThatDoNotFit)
{
    const std::function<void(MemPlaneList&)> damages[] = {
        [](MemPlaneList& list) { list = {}; },
        [](MemPlaneList& list) { list[0].rowBytes /= 2; },
        [](MemPlaneList& list) { list[0].data = nullptr; },
        [](MemPlaneList& list) {
            if ((list[list.count - 1].bytesPerElement *= 2) == 0)
                list = {}; // V210 has no element size to get wrong.
        },
    };
    for (const std::span<const Route> routes : {std::span<const Route>(kConversions), {kRepackings}}) {
        for (const Route route : routes) {
            // Each damage is done once to the source and once to the destination: i / 2 picks the
            // damage and i % 2 the side. From 6 on it is the wrong element size, the one case that
            // may answer ElementSizeMismatch.
            for (size_t i = 0; i < 2 * std::size(damages); ++i) {
                const Picture source = Picture::noise(route.from, {48, 2}), destination(route.to, {48, 2});
                MemPlaneList lists[] = {source.planes(), destination.planes()};
                damages[i / 2](lists[i % 2]);
                const ResultCode result = select(route)(lists[0], lists[1]);
                EXPECT_TRUE(result == ResultCode::BadParameters ||
                            (i >= 6 && result == ResultCode::ElementSizeMismatch))
                    << route << ", damage " << i;
            }
        }
    }
}

TEST_P(Transfer, AgreesWithFfmpegOnV210)
{
    // The width ends within a block. ffmpeg pads rows to 48 pixels, and keeps samples from 4 to 1019.
    constexpr Size kSize{1280, 4};
    // 1280 columns need 214 blocks of 16 bytes, or 3424, while 27 groups of 48 columns take 3456.
    // That leaves 32 bytes of padding in each row.
    constexpr uint32_t kPadding = 27 * 128 - 214 * 16;
    const TemporaryDirectory folder;
    Picture planar = Picture::noise(Planar422P10, kSize);
    Bytes samples;
    for (Bytes& plane : planar.bytes) {
        for (size_t i = 0; i < plane.size(); i += 2)
            plane[i] = std::clamp<uint8_t>(plane[i], 4, 251);
        samples.insert(samples.end(), plane.begin(), plane.end());
    }
    writeFile(folder / "planar", samples);
    outputOf("ffmpeg -v error -f rawvideo -s 1280x4 -pix_fmt yuv422p10le -i " + shellWord(folder / "planar") +
             " -c:v v210 -f rawvideo " + shellWord(folder / "packed"));
    // Made after the limiting, so both ways start from the same samples.
    const Picture biplanar = convert(planar, P216);

    Picture theirs(V210, kSize, kPadding), ours(V210, kSize, kPadding);
    theirs.bytes[0] = readFile(folder / "packed");
    ASSERT_EQ(theirs.bytes[0].size(), ours.bytes[0].size());
    EXPECT_EQ(select({P216, V210})(biplanar.planes(), ours.planes()), ResultCode::Ok);
    // The unused fields of the last block must be written as zero; only the padding after it is left alone.
    const MemPlane packed = ours.planes()[0];
    // Comes after the transfer and clears the padding alone, so a wrong field in the last block
    // still shows in the comparison.
    for (int y = 0; y < kSize.height; ++y)
        std::fill_n(packed.row(y) + packed.rowBytes - kPadding, kPadding, 0);
    EXPECT_TRUE(ours.bytes == theirs.bytes);
    EXPECT_TRUE(convert(theirs, P216).bytes == biplanar.bytes);
}

INSTANTIATE_TEST_SUITE_P(Build, Transfer, kBuilds, nameOfBuild);

TEST(TransferSelection, HasNothingOrAnErrorForOtherPairs)
{
    // For these pairs select returns an empty function, also for a row number that the enumeration
    // may not name.
    for (const Route route : {Route{Nv12, Biplanar422},
                              {Uyvy, Planar420},
                              {Planar420, Planar422},
                              {P016, P216},
                              {P016, Nv12},
                              {V210, V216},
                              {V210, Bgra},
                              {YCbCr10A2, Bgra},
                              {Planar444, Bgra},
                              {Rgba16, Bgra},
                              {PixelRow{99}, Bgra}})
        EXPECT_FALSE(MemPlaneTransfer::select({route.from, {}, route.to})) << route;

    // For these pairs select does return a function, and the refusal comes only when it is called.
    const std::pair<Route, ResultCode> refusals[] = {
        {{Bgra, Planar420}, ResultCode::NotImplemented},   {{P016, V210}, ResultCode::BadParameters},
        {{V216, P016}, ResultCode::BadParameters},         {{Planar444P12, P216}, ResultCode::BadParameters},
        {{Planar444P12, Nv12}, ResultCode::BadParameters}, {{Planar420P12, Planar422P12}, ResultCode::BadParameters},
    };
    for (const auto& [route, expected] : refusals) {
        // 12x4 holds whole chroma samples and whole blocks in every layout used here, so the size
        // cannot be the reason for a refusal.
        const Picture source(route.from, {12, 4}), destination(route.to, {12, 4});
        EXPECT_EQ(MemPlaneTransfer::select({route.from, {}, route.to})(source.planes(), destination.planes()), expected)
            << route;
        EXPECT_TRUE(isUntouched(destination)) << route;
    }
}

} // namespace
} // namespace Tollerwyn::Test
