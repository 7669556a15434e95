#include "graphics/filter/resample/image_resampler.h"
#include "graphics/filter/resample/kernel_selection.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace Tollerwyn::Graphics::Resample {
namespace {

using Video::Size;
using YCbCr::ResultCode;
using namespace Tollerwyn::Test;

constexpr PlaneLevels kTopBits{4096, 0};
constexpr PlaneLevels kLowTenBits{4096, 6};
constexpr ResampleLayout kNv12 = ResampleLayout::biplanar({2, 2}, 16);
constexpr ResampleLayout kGrey{.first = {ElementKind::Luma8}};

/// Between them, every element kind.
constexpr ResampleLayout kLayouts[] = {
    ResampleLayout::rgba(),
    ResampleLayout::packed422(PackedOrder::LumaFirst, 16),
    ResampleLayout::packed422(PackedOrder::CbFirst, 16),
    ResampleLayout::biplanar({1, 1}, 16),
    ResampleLayout::planar({1, 1}, 16),
    ResampleLayout::biplanar16({1, 1}, kTopBits),
    ResampleLayout::planar16({1, 1}, kLowTenBits),
};

/// Each plane is an allocation of exactly its size, so that the address sanitizer sees every overrun.
class Picture {
public:
    Picture(const ResampleLayout& layout, Size size) : layout_(layout), size_(size), bytes_(layout.planeCount)
    {
        for (uint32_t i = 0; i < layout.planeCount; ++i)
            bytes_[i].assign(size_t{shape(i).rowBytes} * shape(i).height, 0xA5);
    }

    MemPlaneList planes()
    {
        MemPlaneList list{.count = layout_.planeCount};
        for (uint32_t i = 0; i < list.count; ++i) {
            list[i] = shape(i);
            list[i].data = bytes_[i].data();
        }
        return list;
    }

    std::vector<uint8_t>& bytes(uint32_t plane) { return bytes_[plane]; }

    /// Noise with many extremes, which drive the filters into their limits. No sample is below `least` of 255.
    Picture& fillWithNoise(int least = 0)
    {
        std::minstd_rand random(size_.width);
        for (std::vector<uint8_t>& plane : bytes_) {
            const bool deep = bytesPerSample(layout_.first.kind) == 2;
            for (size_t at = 0; at < plane.size(); at += deep ? 2 : 1) {
                const int value = std::clamp(static_cast<int>(random() % 2048) - 512, 4 * least, 1023);
                const auto sample = static_cast<uint16_t>(deep ? value << 6 >> layout_.first.levels.shift : value / 4);
                std::memcpy(&plane[at], &sample, deep ? 2 : 1);
            }
        }
        return *this;
    }

    Picture scaledTo(Size size, FilterSet set = FilterSet::Lanczos3, ResampleMode mode = ResampleMode::Plain)
    {
        Picture result(layout_, size);
        EXPECT_EQ(ImageResampler::create(size, size_, layout_, set, mode).value().process(result.planes(), planes()),
                  ResultCode::Ok);
        return result;
    }

    /// In samples.
    int largestDifference(const Picture& other) const
    {
        const size_t step = bytesPerSample(layout_.first.kind);
        int largest = 0;
        for (size_t plane = 0; plane < bytes_.size(); ++plane) {
            const uint8_t* a = bytes_[plane].data();
            const uint8_t* b = other.bytes_[plane].data();
            for (size_t at = 0; at < bytes_[plane].size(); at += step)
                largest = std::max(largest, std::abs(a[at] - b[at] + (step == 2 ? 256 * (a[at + 1] - b[at + 1]) : 0)));
        }
        return largest;
    }

    bool operator==(const Picture& other) const { return bytes_ == other.bytes_; }

private:
    MemPlane shape(uint32_t plane) const
    {
        const Subsampling divisors = plane == 0 ? Subsampling{} : layout_.subsampling;
        const uint32_t element = bytesPerElement(plane == 0 ? layout_.first.kind : layout_.chroma.kind);
        const int32_t width = size_.width / divisors.x;
        return {nullptr, width * element, element, width, size_.height / divisors.y};
    }

    ResampleLayout layout_;
    Size size_;
    std::vector<std::vector<uint8_t>> bytes_;
};

/// Runs with the resamplers held to one build.
class ResamplerBuild : public testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override
    {
        if (!setResamplerCpuLevel(GetParam()))
            GTEST_SKIP() << "The processor lacks these instructions";
    }
    void TearDown() override { setResamplerCpuLevel(CpuLevel::Plain, true); }
};

class VectorBuild : public ResamplerBuild {
protected:
    int differenceFromPlain(Picture& source, Size size, FilterSet set, ResampleMode mode)
    {
        const Picture scaled = source.scaledTo(size, set, mode);
        setResamplerCpuLevel(CpuLevel::Plain);
        const Picture reference = source.scaledTo(size, set, mode);
        setResamplerCpuLevel(GetParam());
        return scaled == reference ? 0 : scaled.largestDifference(reference);
    }
};

std::string levelName(const testing::TestParamInfo<CpuLevel>& level)
{
    return level.param == CpuLevel::Plain ? "Plain" : level.param == CpuLevel::Ssse3 ? "Ssse3" : "Avx2";
}

INSTANTIATE_TEST_SUITE_P(, ResamplerBuild, testing::Values(CpuLevel::Plain, CpuLevel::Ssse3, CpuLevel::Avx2),
                         levelName);
INSTANTIATE_TEST_SUITE_P(, VectorBuild, testing::Values(CpuLevel::Ssse3, CpuLevel::Avx2), levelName);

std::string describe(const ResampleLayout& layout, Size from, Size to)
{
    return (testing::Message() << "layout " << &layout - kLayouts << ", " << from.width << "x" << from.height << " to "
                               << to.width << "x" << to.height)
        .GetString();
}

TEST_P(VectorBuild, IsABuildOfItsOwn)
{
    for (int number = 0; number <= static_cast<int>(ElementKind::Ycbcr422); ++number) {
        const auto kind = static_cast<ElementKind>(number);
        const ResampleKernels chosen = selectKernels(kind);
        EXPECT_NE(chosen.verticalPass, plainKernels(kind).verticalPass);
        EXPECT_NE(chosen.horizontalPass, plainKernels(kind).horizontalPass);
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
    for (const int32_t block : {8, 16, 32, 64, 128}) {
        for (const int32_t width : {block - 2, block - 1, block, block + 1, block + 2}) {
            cases.push_back({{width, 13}, {width * 2 / 3, 5}});
            cases.push_back({{width, 7}, {width + 1, 10}});
        }
    }
    for (const ResampleLayout& layout : kLayouts) {
        for (const auto& [from, to] : cases) {
            if (from.width % layout.subsampling.x != 0)
                continue;
            Picture source = Picture(layout, from).fillWithNoise();
            for (const FilterSet set :
                 {FilterSet::Box, FilterSet::Triangle, FilterSet::Lanczos2, FilterSet::Lanczos3}) {
                ASSERT_EQ(differenceFromPlain(source, to, set, ResampleMode::Plain), 0)
                    << describe(layout, from, to) << ", set " << static_cast<int>(set);
            }
        }
    }
}

TEST_P(VectorBuild, HalvesLikeThePlainBuildButForTheRoundingOfTheAverage)
{
    for (const ResampleLayout& layout : kLayouts) {
        for (const int32_t width : {4, 6, 12, 28, 32, 36, 60, 64, 66, 68, 124, 128, 132, 260}) {
            const Size from{width, 36};
            const Size to{std::max(width / 3, 2), 7};
            Picture source = Picture(layout, from).fillWithNoise();
            // Samples in the top bits leave room below them, so their average is exact.
            const int allowed = layout.chroma.kind == ElementKind::CbCr16 ? 0 : 2;
            ASSERT_LE(differenceFromPlain(source, to, FilterSet::Lanczos3, ResampleMode::Halving), allowed)
                << describe(layout, from, to);
        }
    }
}

TEST_P(ResamplerBuild, AveragesBlocksOfFourWhenHalving)
{
    Picture source(kGrey, {4, 2});
    source.bytes(0) = {10, 20, 1, 0, 30, 44, 0, 0};
    const uint8_t quarter = GetParam() == CpuLevel::Plain ? 0 : 1;
    EXPECT_EQ(source.scaledTo({2, 1}, FilterSet::Box, ResampleMode::Halving).bytes(0),
              (std::vector<uint8_t>{26, quarter}));
}

TEST_P(ResamplerBuild, ReproducesAPictureAtItsOwnSize)
{
    for (const ResampleLayout& layout : kLayouts) {
        for (const Size size : {Size{12, 1}, Size{150, 9}}) {
            Picture source = Picture(layout, size).fillWithNoise(16);
            EXPECT_TRUE(source.scaledTo(size) == source) << describe(layout, size, size);
        }
    }
}

TEST_P(ResamplerBuild, RaisesLumaToBlackAndKeepsAFlatPictureFlat)
{
    Picture source(kNv12, {6, 2});
    source.bytes(0).assign(12, 3);
    source.bytes(1) = {200, 40, 200, 40, 200, 40};
    Picture scaled = source.scaledTo({22, 4});
    EXPECT_EQ(scaled.bytes(0), std::vector<uint8_t>(88, 16));
    for (size_t at = 0; at < scaled.bytes(1).size(); ++at)
        ASSERT_EQ(scaled.bytes(1)[at], at % 2 == 0 ? 200 : 40);
}

TEST_P(ResamplerBuild, MakesTheWholeFromBands)
{
    const Size from{100, 60};
    const Size to{66, 38};
    Picture source = Picture(kNv12, from).fillWithNoise();
    const ImageResampler resampler = ImageResampler::create(to, from, kNv12).value();
    std::vector<std::byte> scratch(resampler.scratchSize() + 1, std::byte{0x7F});
    const std::span misaligned = std::span(scratch).subspan(1);
    for (const int32_t rows : {1, 3, 8}) {
        Picture banded(kNv12, to);
        for (int32_t y = 0; y < to.height; y += rows) {
            const ResampleBand band{0, y, to.width, std::min(rows, to.height - y)};
            ASSERT_EQ(resampler.processBand(banded.planes(), source.planes(), misaligned, band), ResultCode::Ok);
        }
        EXPECT_TRUE(banded == source.scaledTo(to)) << rows << " rows in a band";
    }
}

TEST(ImageResampler, WritesNothingForWhatDoesNotFit)
{
    Picture source = Picture(kNv12, {32, 16}).fillWithNoise();
    Picture destination(kNv12, {16, 8});
    ImageResampler resampler = ImageResampler::create({16, 8}, {32, 16}, kNv12).value();
    std::vector<std::byte> scratch(resampler.scratchSize());
    const auto processBand = [&](ResampleBand band) {
        return resampler.processBand(destination.planes(), source.planes(), scratch, band);
    };
    const auto processWith = [&](auto change) {
        MemPlaneList planes = source.planes();
        change(planes);
        return resampler.process(destination.planes(), planes);
    };

    for (const ResampleBand band :
         {ResampleBand{0, 4, 16, 5}, {0, -1, 16, 4}, {2, 0, 16, 4}, {0, 0, 14, 4}, {0, 4, 16, INT32_MAX}})
        EXPECT_EQ(processBand(band), ResultCode::ElementSizeMismatch);
    EXPECT_EQ(processBand({0, 4, 16, 0}), ResultCode::Ok);
    EXPECT_EQ(processWith([](MemPlaneList& planes) { planes.count = 1; }), ResultCode::BadParameters);
    EXPECT_EQ(processWith([](MemPlaneList& planes) { --planes[0].width; }), ResultCode::ElementSizeMismatch);
    EXPECT_EQ(processWith([](MemPlaneList& planes) { planes[1].bytesPerElement = 1; }),
              ResultCode::ElementSizeMismatch);
    EXPECT_EQ(processWith([](MemPlaneList& planes) { planes[1].data = nullptr; }), ResultCode::ElementSizeMismatch);
    scratch.pop_back();
    EXPECT_EQ(processBand({0, 0, 16, 8}), ResultCode::BadParameters);
    EXPECT_TRUE(destination == Picture(kNv12, {16, 8}));

    EXPECT_FALSE(ImageResampler::create({1, 8}, {32, 16}, kNv12));
    EXPECT_FALSE(ImageResampler::create({16, 8}, {65536, 16}, kNv12));
}

TEST(ImageResampler, ShrinksASmoothPictureAsFfmpegDoes)
{
    const Size from{360, 180};
    Picture source(kGrey, from);
    for (int32_t y = 0; y < from.height; ++y) {
        for (int32_t x = 0; x < from.width; ++x)
            *source.planes()[0].at(x, y) = static_cast<uint8_t>(128 + 60 * std::sin(x / 5.0) + 50 * std::cos(y / 4.0));
    }
    const TemporaryDirectory folder;
    writeFile(folder / "source", source.bytes(0));

    for (const Size to : {Size{300, 150}, Size{240, 120}, Size{170, 80}, Size{120, 60}}) {
        outputOf("ffmpeg -v error -y -f rawvideo -pix_fmt gray -s 360x180 -i " + shellWord(folder / "source") +
                 " -vf scale=" + std::to_string(to.width) + ":" + std::to_string(to.height) +
                 ":flags=lanczos+accurate_rnd -f rawvideo " + shellWord(folder / "scaled"));
        Picture expected(kGrey, to);
        expected.bytes(0) = readFile(folder / "scaled");
        ASSERT_EQ(expected.bytes(0).size(), static_cast<size_t>(to.width * to.height));
        EXPECT_LE(source.scaledTo(to).largestDifference(expected), 2) << "to a width of " << to.width;
    }
}

} // namespace
} // namespace Tollerwyn::Graphics::Resample
