#include "host/graphics/canvas.h"
#include "host/graphics/graphics_service.h"
#include "host/output_file.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Tollerwyn::Host {
namespace {

namespace Support = Tollerwyn::Test;

constexpr Argb kRed = opaque(255, 0, 0);

/// One frame of an ffmpeg filter graph, in the bytes that the output options give it.
std::vector<uint8_t> ffmpegPicture(const std::string& graph, const std::string& options)
{
    const std::string bytes =
        Support::outputOf("ffmpeg -v error -f lavfi -i \"" + graph + "\" -frames:v 1 " + options + " -f rawvideo -");
    return {bytes.begin(), bytes.end()};
}

Bitmap ffmpegBitmap(const std::string& graph, Size size)
{
    const std::vector<uint8_t> bytes = ffmpegPicture(graph, "-pix_fmt bgra");
    Bitmap bitmap(size);
    std::memcpy(bitmap.row(0), bytes.data(), std::min<size_t>(bytes.size(), bitmap.rowBytes() * size.height));
    return bitmap;
}

int largestDifference(const Bitmap& a, const Bitmap& b)
{
    int largest = 0;
    for (int32_t y = 0; y < a.size().height; ++y) {
        for (int32_t x = 0; x < a.size().width; ++x) {
            for (const auto channel : {redOf, greenOf, blueOf})
                largest = std::max(largest, std::abs(channel(a.at(x, y)) - channel(b.at(x, y))));
        }
    }
    return largest;
}

TEST(HostGraphics, ScalesAsFfmpegsBilinearFilterDoes)
{
    const std::string picture = "nullsrc=s=61x35,format=gbrp,geq=r='128+100*sin(X/6)':g='128+100*cos(Y/5)':b='2*X+Y'";
    const Bitmap source = ffmpegBitmap(picture, {61, 35});
    for (const Size size : {Size{61, 35}, Size{40, 23}, Size{30, 35}, Size{150, 77}}) {
        Bitmap scaled(size);
        drawScaled(source, Rect::of(source.size()), scaled, Rect::of(size), Rect::of(size));
        const std::string scale =
            ",zscale=f=bilinear:s=" + std::to_string(size.width) + "x" + std::to_string(size.height);
        EXPECT_LE(largestDifference(scaled, ffmpegBitmap(picture + scale + ",format=gbrp", size)), 3) << size.width;
    }
}

TEST(HostGraphics, TakesTheDeepPackedLayoutsItself)
{
    // The width is no multiple of the 6 pixels of a 'v210' block.
    const Size size{50, 4};
    const std::string picture = "color=0x3080D0:s=50x4,format=rgb24";
    const std::string video = picture + ",scale=out_color_matrix=bt709,format=yuv422p10";
    std::vector<uint8_t> v210 = ffmpegPicture(video, "-c:v v210");
    std::vector<uint8_t> v216;
    for (const uint8_t sample : ffmpegPicture(video, "-sws_dither none -pix_fmt uyvy422"))
        v216.insert(v216.end(), {0, sample});

    for (const auto& [row, bytes] : {std::pair(PixelRow::V210, &v210), std::pair(PixelRow::V216, &v216)}) {
        TextureDesc description;
        ASSERT_EQ(Texture::describeFor(size, row, &description), Result::Ok);
        const IPtr<Texture> texture = makeObject<Texture>(description, nullptr);
        const TexturePlane plane{0, 0, bytes->size() / size.height, bytes->data(), size.width, size.height};
        const Rect area = Rect::of(size);
        ASSERT_EQ(texture->uploadPlanes(&plane, 1, &area), Result::Ok);
        EXPECT_LE(largestDifference(texture->bitmap(), ffmpegBitmap(picture, size)), 2);
    }
}

TEST(HostGraphics, BlocksNestAndTransformsConcatenate)
{
    const IPtr<Canvas> canvas = makeObject<Canvas>(nullptr);
    canvas->begin({20, 20});
    const AffineTransform twice{2, 0, 0, 2, 0, 0};
    const AffineTransform moved{1, 0, 0, 1, 3, 0};
    const RectF unit{0, 0, 1, 1};

    canvas->setFillColour(kRed);
    canvas->setTransform(&twice);
    canvas->beginBlock();
    canvas->setTransform(&moved);
    canvas->setFillColour(0x80FFFFFF);
    canvas->fillRect(&unit, FillMode::Fill);
    canvas->endBlock();
    canvas->fillRect(&unit, FillMode::Fill);

    const Bitmap& picture = canvas->bitmap();
    EXPECT_EQ(picture.at(1, 1), kRed);
    EXPECT_EQ(picture.at(2, 1), kOpaqueBlack);
    EXPECT_EQ(picture.at(7, 1), opaque(128, 128, 128));
}

TEST(HostGraphics, AFillOfEverythingShowsAroundTheImageThatFollows)
{
    const IPtr<Canvas> canvas = makeObject<Canvas>(nullptr);
    const IPtr<Texture> texture = makeObject<Texture>(TextureDesc{.width = 1, .height = 1}, nullptr);
    texture->bitmap().row(0)[0] = opaque(0, 0, 255);
    const RectF all{0, 0, 6, 6};
    const RectF source{0, 0, 1, 1};
    const RectF overTheEdge{2, -3, 2, 7};

    canvas->begin({6, 6});
    canvas->setFillColour(kRed);
    canvas->fillRect(&all, FillMode::Fill);
    ASSERT_EQ(canvas->drawImage(texture.get(), &source, &overTheEdge, 1.0, nullptr, nullptr), Result::Ok);

    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(canvas->bitmap().at(x, y), x >= 2 && x < 4 && y < 4 ? opaque(0, 0, 255) : kRed) << x << "," << y;
    }
}

// A small picture is compressed in one piece, a large one in bands side by side.
TEST(HostGraphics, APictureWrittenAsPngInItsOwnMemoryReadsBackAsItWas)
{
    for (const Size size : {Size{37, 9}, Size{1920, 1080}, Size{1001, 1999}}) {
        const Support::TemporaryDirectory folder;
        const Bitmap picture =
            ffmpegBitmap("testsrc2=s=" + std::to_string(size.width) + "x" + std::to_string(size.height), size);
        writePng(Bitmap(picture), folder / "moved.png");
        writePng(picture, folder / "copied.png");
        for (const char* name : {"moved.png", "copied.png"}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " + name);
            const std::string bytes = Support::outputOf("ffmpeg -v error -i " + Support::shellWord(folder / name) +
                                                        " -pix_fmt bgra -f rawvideo -");
            ASSERT_EQ(bytes.size(), size_t{picture.rowBytes()} * size.height);
            Bitmap read(size);
            std::memcpy(read.row(0), bytes.data(), bytes.size());
            EXPECT_EQ(largestDifference(read, picture), 0);
        }
    }
}

} // namespace
} // namespace Tollerwyn::Host
