/*
 * Runs the image resampler over noise, flat and smooth pictures and compares the resulting bytes.
 * Most tests make a source with harshNoise, resize it with scale or scaleWithBuild, and judge the
 * result by largestDifference or by plain equality. The parameterised suites run once per CPU
 * build, which features() names, and VectorBuild measures itself against the plain build. The
 * other tests cover refusals, the resamplers' own CPU level and agreement with ffmpeg. That CPU
 * level outlives a single resampler, so the one test that changes it must also put it back.
 */
#include "graphics/filter/resample/image_resampler.h"
#include "graphics/filter/resample/kernel_selection.h"
#include "tests/support/builds.h"
#include "tests/support/files.h"
#include "tests/support/picture.h"
#include "tests/support/shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace Tollerwyn::Graphics::Resample {
namespace {

using Video::PixelRow;
using Video::Size;
using YCbCr::ResultCode;
using namespace Tollerwyn::Test;

// Both halves must describe the same memory: `row` decides which planes a Picture gets, `layout`
// tells the resampler how to read them, and nothing here checks one against the other.
struct Format {
    PixelRow row;
    ResampleLayout layout;
};

// Chroma has half the columns and half the rows of luma. The 16 is the level that luma is raised
// to, as the flat-picture test below shows.
constexpr Format kNv12{PixelRow::Nv12, ResampleLayout::biplanar({2, 2}, 16)};
constexpr Format kPlanar{PixelRow::Planar444, ResampleLayout::planar({1, 1}, 16)};

/// Between them, every element kind.
constexpr Format kFormats[] = {
    {PixelRow::Bgra, ResampleLayout::rgba()},
    {PixelRow::Yuy2, ResampleLayout::packed422(PackedOrder::LumaFirst, 16)},
    {PixelRow::Uyvy, ResampleLayout::packed422(PackedOrder::CbFirst, 16)},
    {PixelRow::Biplanar444, ResampleLayout::biplanar({1, 1}, 16)},
    kPlanar,
    {PixelRow::P416, ResampleLayout::biplanar16({1, 1}, {4096, 0})},
    {PixelRow::Planar444P10, ResampleLayout::planar16({1, 1}, {4096, 6})},
};

/// Ten bits at most, with many extremes, which drive the filters into their limits. Nothing is below `least` of 255.
Picture harshNoise(const Format& format, Size size, int least = 0)
{
    Picture picture(format.row, size);
    // Seeding by the width makes the picture depend on format, size and `least` alone, so a
    // failure repeats on the next run.
    std::minstd_rand random(size.width);
    const size_t step = bytesPerSample(format.layout.first.kind);
    for (std::vector<uint8_t>& plane : picture.bytes) {
        for (size_t at = 0; at < plane.size(); at += step) {
            // The draw runs from -512 to 1535, so with `least` at 0 about a quarter of the samples
            // land on each limit. `least` counts in 8-bit levels: 16 becomes 64 of 1023.
            const int value = std::clamp(static_cast<int>(random() % 2048) - 512, 4 * least, 1023);
            // A 16-bit sample is lifted to the top of its word and then brought down by the
            // layout's shift: 1023 becomes 65472 for shift 0 and stays 1023 for shift 6. A
            // one-byte sample is a quarter of the value, 255 at most.
            const int sample = step == 2 ? value << 6 >> format.layout.first.levels.shift : value / 4;
            // Copies the low `step` bytes of the int, which hold the sample only on a
            // little-endian machine.
            std::memcpy(&plane[at], &sample, step);
        }
    }
    return picture;
}

Picture scale(const Picture& source, const Format& format, Size size, FilterSet set = FilterSet::Lanczos3,
              ResampleMode mode = ResampleMode::Plain, CpuFeatures features = cpuFeatures())
{
    Picture result(format.row, size);
    // The destination size comes first and the source size second; swapping them would still
    // compile.
    ImageResampler resampler =
        ImageResampler::create(size, source.planes()[0].size(), format.layout, set, mode, features).value();
    EXPECT_EQ(resampler.process(result.planes(), source.planes()), ResultCode::Ok);
    return result;
}

/// In samples.
int largestDifference(const Picture& first, const Picture& second, const Format& format)
{
    const size_t step = bytesPerSample(format.layout.first.kind);
    int largest = 0;
    // The second picture is indexed by the first one's sizes, so both must have the same format
    // and size.
    for (size_t plane = 0; plane < first.bytes.size(); ++plane) {
        const uint8_t* a = first.bytes[plane].data();
        const uint8_t* b = second.bytes[plane].data();
        // A 16-bit difference is put together from two signed byte differences: 0x0100 against
        // 0x00FF gives 0 - 255 + 256 * 1 = 1.
        for (size_t at = 0; at < first.bytes[plane].size(); at += step)
            largest = std::max(largest, std::abs(a[at] - b[at] + (step == 2 ? 256 * (a[at + 1] - b[at + 1]) : 0)));
    }
    return largest;
}

/// Runs with the resamplers held to one build.
class ResamplerBuild : public EachBuild {
protected:
    static Picture scaleWithBuild(const Picture& source, const Format& format, Size size,
                                  FilterSet set = FilterSet::Lanczos3, ResampleMode mode = ResampleMode::Plain)
    {
        return scale(source, format, size, set, mode, features());
    }
};

// The plain build serves as the reference here, so this suite is instantiated with the vector
// builds alone.
class VectorBuild : public ResamplerBuild {
protected:
    static int differenceFromPlain(const Picture& source, const Format& format, Size size, FilterSet set,
                                   ResampleMode mode)
    {
        const Picture reference = scale(source, format, size, set, mode, plainFeatures());
        return largestDifference(scaleWithBuild(source, format, size, set, mode), reference, format);
    }
};

INSTANTIATE_TEST_SUITE_P(, ResamplerBuild, kBuilds, nameOfBuild);
INSTANTIATE_TEST_SUITE_P(, VectorBuild, kVectorBuilds, nameOfBuild);

std::string describe(const Format& format, Size from, Size to)
{
    return (testing::Message() << "row " << static_cast<int>(format.row) << ", " << from.width << "x" << from.height
                               << " to " << to.width << "x" << to.height)
        .GetString();
}

TEST_P(VectorBuild, IsABuildOfItsOwn)
{
    // Walks the element kinds by number and stops at Ycbcr422, so a kind numbered after it would
    // not be looked at.
    for (int number = 0; number <= static_cast<int>(ElementKind::Ycbcr422); ++number) {
        const auto kind = static_cast<ElementKind>(number);
        const ResampleKernels chosen = chooseKernels(kind, features());
        // If a vector build fell back to the plain passes, the pixel comparisons below would
        // compare the plain build with itself and prove nothing.
        EXPECT_NE(chosen.verticalPass, plainKernels(kind).verticalPass);
        EXPECT_NE(chosen.horizontalPass, plainKernels(kind).horizontalPass);
        // The SSSE3 kernels must be chosen at the SSSE3 level and not above it, except for CbCr16,
        // which is expected to keep them at the higher levels too.
        EXPECT_EQ(chosen == ssse3Kernels(kind), GetParam() == CpuLevel::Ssse3 || kind == ElementKind::CbCr16);
    }
}

TEST_P(VectorBuild, GivesThePixelsOfThePlainBuild)
{
    std::vector<std::pair<Size, Size>> cases = {
        {{1, 1}, {2, 5}},     {{3, 3}, {11, 11}},   {{2, 2}, {6, 6}},
        {{6, 3}, {22, 8}},    {{1920, 4}, {8, 2}}, // The luma and chroma tables of packed 4:2:2 differ in shape.
        {{70, 90}, {10, 11}},                      // Over 32 taps.
        {{66, 10}, {60, 9}},                       // Windows that reach below the last row.
        {{40, 7}, {40, 7}},   {{14, 20}, {71, 20}},
    };
    // Rows that end just before, at and just after a block take different ways through a vector
    // loop and its tail. Block 8 gives sources 6 to 10 wide; the one of 8 is shrunk to 5 and
    // enlarged to 9.
    for (const int32_t block : {8, 16, 32, 64, 128}) {
        for (const int32_t width : {block - 2, block - 1, block, block + 1, block + 2}) {
            cases.push_back({{width, 13}, {width * 2 / 3, 5}});
            cases.push_back({{width, 7}, {width + 1, 10}});
        }
    }
    for (const Format& format : kFormats) {
        for (const auto& [from, to] : cases) {
            // A source must hold whole chroma columns, so odd widths are left to the formats
            // without horizontal subsampling. Destinations may still be odd: 14 to 71 runs for the
            // packed formats as well.
            if (from.width % format.layout.subsampling.x != 0)
                continue;
            const Picture source = harshNoise(format, from);
            for (const FilterSet set :
                 {FilterSet::Box, FilterSet::Triangle, FilterSet::Lanczos2, FilterSet::Lanczos3}) {
                ASSERT_EQ(differenceFromPlain(source, format, to, set, ResampleMode::Plain), 0)
                    << describe(format, from, to) << ", set " << static_cast<int>(set);
            }
        }
    }
}

TEST_P(VectorBuild, HalvesLikeThePlainBuildButForTheRoundingOfTheAverage)
{
    for (const Format& format : kFormats) {
        for (const int32_t width : {4, 6, 12, 28, 32, 36, 60, 64, 66, 68, 124, 128, 132, 260}) {
            const Size from{width, 36};
            // A width of 4 would give 1, and the floor of 2 keeps one whole pair of columns for
            // the packed formats. Both directions still shrink by at least two, so there is
            // something to halve.
            const Size to{std::max(width / 3, 2), 7};
            const Picture source = harshNoise(format, from);
            // Samples in the top bits leave room below them, so their average is exact.
            const int allowed = format.row == PixelRow::P416 ? 0 : 2;
            ASSERT_LE(differenceFromPlain(source, format, to, FilterSet::Lanczos3, ResampleMode::Halving), allowed)
                << describe(format, from, to);
        }
    }
}

TEST_P(ResamplerBuild, AveragesBlocksOfFourWhenHalving)
{
    Picture source(kPlanar.row, {4, 2});
    // Two rows of four. The left block is (10 + 20 + 30 + 44) / 4 = 26 exactly, and the 10 counts
    // as it is, since raising it to 16 first would give 27.5. The right block is 81 / 4 = 20.25,
    // which shows how a build rounds.
    source.bytes[0] = {10, 20, 21, 20, 30, 44, 20, 20};
    const uint8_t quarter = byBuild<uint8_t>(20, 21, 21);
    EXPECT_EQ(scaleWithBuild(source, kPlanar, {2, 1}, FilterSet::Box, ResampleMode::Halving).bytes[0],
              (std::vector<uint8_t>{26, quarter}));
}

TEST(ImageResampler, TakesTheResamplersFeaturesWhenGivenNone)
{
    if (!cpuFeatures().has(CpuLevel::Ssse3))
        GTEST_SKIP() << "this processor has no vector build";
    Picture source(kPlanar.row, {4, 2});
    source.bytes[0] = {10, 20, 21, 20, 30, 44, 20, 20};
    // Only the plain build rounds this average down.
    const auto quarter = [&] {
        // The resampler is created anew on every call with no features given, so each call picks
        // up the level in force at that moment.
        Picture result(kPlanar.row, {2, 1});
        ImageResampler resampler =
            ImageResampler::create({2, 1}, {4, 2}, kPlanar.layout, FilterSet::Box, ResampleMode::Halving).value();
        EXPECT_EQ(resampler.process(result.planes(), source.planes()), ResultCode::Ok);
        return result.bytes[0][1];
    };
    // A failed ASSERT returns from the test at once, so the level is put back by a destructor.
    // Otherwise later tests would run at whatever level was set last.
    struct Restore {
        ~Restore() { setResamplerCpuLevel(CpuLevel::Plain, true); }
    } restore;

    EXPECT_EQ(quarter(), 21);
    ASSERT_TRUE(setResamplerCpuLevel(CpuLevel::Plain));
    // A level set by hand narrows what is reported as detected, not just what is allowed.
    EXPECT_EQ(resamplerCpuFeatures().detected, featureBit(CpuLevel::Plain));
    EXPECT_EQ(quarter(), 20);
    ASSERT_TRUE(setResamplerCpuLevel(CpuLevel::Ssse3));
    EXPECT_EQ(quarter(), 21);

    // A level that no processor has changes nothing.
    EXPECT_FALSE(setResamplerCpuLevel(static_cast<CpuLevel>(30)));
    // The refused level must leave the earlier setting in force and not fall back to a default.
    EXPECT_EQ(resamplerCpuFeatures().allowed, featureBit(CpuLevel::Ssse3));
    // With `true` as second argument the limit is lifted: the allowed features are again those of
    // the processor, although the level named is Plain.
    EXPECT_TRUE(setResamplerCpuLevel(CpuLevel::Plain, true));
    EXPECT_EQ(resamplerCpuFeatures().allowed, cpuFeatures().allowed);
}

TEST_P(ResamplerBuild, ReproducesAPictureAtItsOwnSize)
{
    for (const Format& format : kFormats) {
        for (const Size size : {Size{6, 2}, Size{12, 1}, Size{150, 9}}) {
            // Luma below 16 would be raised to 16 and the copy would differ from its source, so
            // the noise starts at that level.
            const Picture source = harshNoise(format, size, 16);
            EXPECT_TRUE(scaleWithBuild(source, format, size).bytes == source.bytes) << describe(format, size, size);
        }
    }
}

TEST_P(ResamplerBuild, RaisesLumaToBlackAndKeepsAFlatPictureFlat)
{
    Picture source(kNv12.row, {6, 2});
    source.bytes[0].assign(12, 3);
    // Three chroma pairs for six columns and two rows. Enlarged, they become 11 by 2 pairs, with
    // 200 at the even bytes and 40 at the odd ones.
    source.bytes[1] = {200, 40, 200, 40, 200, 40};
    const Picture scaled = scaleWithBuild(source, kNv12, {22, 4});
    EXPECT_EQ(scaled.bytes[0], std::vector<uint8_t>(88, 16));
    for (size_t at = 0; at < scaled.bytes[1].size(); ++at)
        ASSERT_EQ(scaled.bytes[1][at], at % 2 == 0 ? 200 : 40);
}

TEST_P(ResamplerBuild, MakesTheWholeFromBands)
{
    const Size from{100, 60};
    const Size to{66, 38};
    const Picture source = harshNoise(kNv12, from);
    const ImageResampler resampler =
        ImageResampler::create(to, from, kNv12.layout, FilterSet::Lanczos3, ResampleMode::Plain, features()).value();
    // One byte more than needed lets the span below start at an odd address. The filling of 0x7F
    // makes stale scratch contents show if a band reads before it writes.
    std::vector<std::byte> scratch(resampler.scratchSize() + 1, std::byte{0x7F});
    const std::span misaligned = std::span(scratch).subspan(1);
    // Bands of 1 and 3 rows also start on odd rows, inside a pair of rows that shares its chroma.
    for (const int32_t rows : {1, 3, 8}) {
        Picture banded(kNv12.row, to);
        for (int32_t y = 0; y < to.height; y += rows) {
            // The last band is cut to what is left: with 8 rows in a band, the one at row 32 of 38
            // gets 6.
            const ResampleBand band{0, y, to.width, std::min(rows, to.height - y)};
            ASSERT_EQ(resampler.processBand(banded.planes(), source.planes(), misaligned, band), ResultCode::Ok);
        }
        EXPECT_TRUE(banded.bytes == scaleWithBuild(source, kNv12, to).bytes) << rows << " rows in a band";
    }
}

TEST(ImageResampler, WritesNothingForWhatDoesNotFit)
{
    const Picture source = harshNoise(kNv12, {32, 16});
    Picture destination(kNv12.row, {16, 8});
    ImageResampler resampler = ImageResampler::create({16, 8}, {32, 16}, kNv12.layout).value();
    std::vector<std::byte> scratch(resampler.scratchSize());
    const auto processBand = [&](ResampleBand band) {
        return resampler.processBand(destination.planes(), source.planes(), scratch, band);
    };
    // Changes only a copy of the plane descriptions. The pixels of the source stay as they are for
    // the next check.
    const auto processWith = [&](auto change) {
        MemPlaneList planes = source.planes();
        change(planes);
        return resampler.process(destination.planes(), planes);
    };

    // In turn: one row too many, a negative start, columns 2 to 18 of 16, less than the full
    // width, and a height whose sum with the start overflows an int32_t.
    for (const ResampleBand band :
         {ResampleBand{0, 4, 16, 5}, {0, -1, 16, 4}, {2, 0, 16, 4}, {0, 0, 14, 4}, {0, 4, 16, INT32_MAX}})
        EXPECT_EQ(processBand(band), ResultCode::ElementSizeMismatch);
    // An empty band inside the picture is no error.
    EXPECT_EQ(processBand({0, 4, 16, 0}), ResultCode::Ok);
    EXPECT_EQ(processWith([](MemPlaneList& planes) { planes.count = 1; }), ResultCode::BadParameters);
    EXPECT_EQ(processWith([](MemPlaneList& planes) { --planes[0].width; }), ResultCode::ElementSizeMismatch);
    EXPECT_EQ(processWith([](MemPlaneList& planes) { planes[1].bytesPerElement = 1; }),
              ResultCode::ElementSizeMismatch);
    EXPECT_EQ(processWith([](MemPlaneList& planes) { planes[1].data = nullptr; }), ResultCode::ElementSizeMismatch);
    // One byte too little scratch must be refused. This has to follow the other band checks,
    // because the lambda refers to this same vector.
    scratch.pop_back();
    EXPECT_EQ(processBand({0, 0, 16, 8}), ResultCode::BadParameters);
    EXPECT_TRUE(destination.bytes == Picture(kNv12.row, {16, 8}).bytes);

    // One column cannot hold a chroma column of 4:2:0, and 65536 is one more than the largest
    // size.
    EXPECT_FALSE(ImageResampler::create({1, 8}, {32, 16}, kNv12.layout));
    EXPECT_FALSE(ImageResampler::create({16, 8}, {65536, 16}, kNv12.layout));
}

TEST(ImageResampler, ShrinksASmoothPictureAsFfmpegDoes)
{
    const Size from{360, 180};
    const Picture source(kPlanar.row, from);
    const MemPlaneList planes = source.planes();
    std::vector<uint8_t> file;
    for (uint32_t plane = 0; plane < planes.count; ++plane) {
        for (int32_t y = 0; y < from.height; ++y) {
            for (int32_t x = 0; x < from.width; ++x) {
                // The values stay between 128 - 110 = 18 and 128 + 110 = 238, clear of the raise
                // to 16 that ffmpeg does not make here. The phase differs by plane, so swapped
                // planes would show.
                file.push_back(static_cast<uint8_t>(128 + 60 * std::sin(x / 5.0 + plane) + 50 * std::cos(y / 4.0)));
                *planes[plane].at(x, y) = file.back();
            }
        }
    }
    const TemporaryDirectory folder;
    writeFile(folder / "source", file);

    for (const Size to : {Size{300, 150}, Size{240, 120}, Size{170, 80}, Size{120, 60}}) {
        outputOf("ffmpeg -v error -y -f rawvideo -pix_fmt yuv444p -s 360x180 -i " + shellWord(folder / "source") +
                 " -vf scale=" + std::to_string(to.width) + ":" + std::to_string(to.height) +
                 ":flags=lanczos+accurate_rnd -f rawvideo " + shellWord(folder / "scaled"));
        file = readFile(folder / "scaled");
        const size_t planeBytes = to.width * to.height;
        // Must hold before the copies below, which would otherwise read past the end of a short
        // file.
        ASSERT_EQ(file.size(), planes.count * planeBytes);
        Picture expected(kPlanar.row, to);
        for (uint32_t plane = 0; plane < planes.count; ++plane)
            std::memcpy(expected.bytes[plane].data(), &file[plane * planeBytes], planeBytes);
        EXPECT_LE(largestDifference(scale(source, kPlanar, to), expected, kPlanar), 2) << "to a width of " << to.width;
    }
}

} // namespace
} // namespace Tollerwyn::Graphics::Resample
