/*
 * Checks how drawn pictures become bytes in memory, on the shader road and on the processor road.
 * The tests go through MemoryConversion, through the GpuOutputConverter inside it, and through
 * GpuFrameConverter. The first stripe is white, so a luma of 235 in limited range, or 255 in full
 * range, proves that a picture arrived. A plane that is still zero proves that a failed render
 * copied nothing.
 */
#include "engine/source/output/gpu/gpu_frame_converter.h"
#include "platform/compute_program.h"
#include "tests/engine/source/output/conversion_fixtures.h"
#include "tests/support/log_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

namespace Tollerwyn::Video {
namespace {

using Host::SurfaceRoad;
using Test::JournalInstalled;

TEST(MemoryConversion, ShaderAndProcessorAgree)
{
    if (!Platform::canCompileComputeShaders())
        GTEST_SKIP() << "This system's compiler has no compute shaders.";
    constexpr Size kSize{130, 4};
    for (const PixelRow row : {PixelRow::Uyvy, PixelRow::Yuy2, PixelRow::Nv12}) {
        StripesRequest request;
        const Destination byShader(row, kSize);
        const Destination byProcessor(row, kSize);
        const auto shaded = conversionOn(SurfaceRoad::Shaders, row, kSize);
        // Makes sure that the shaders really convert. Without this, a fallback would compare the
        // processor's result with itself.
        ASSERT_TRUE(query<IGpuTexture>(shaded->converter().getOutput()));
        ASSERT_TRUE(shaded->render(request, {}, byShader.planes));
        ASSERT_TRUE(conversionOn(SurfaceRoad::PassThrough, row, kSize)->render(request, {}, byProcessor.planes));

        // The comparison serves as an index. UYVY stores chroma first, so its first luma is byte
        // 1, while YUY2 and NV12 have it at byte 0.
        EXPECT_EQ(byShader.planes[0].data[row == PixelRow::Uyvy], 235);
        for (uint32_t i = 0; i < byShader.planes.count; ++i) {
            const Graphics::MemPlane& plane = byShader.planes[i];
            for (int y = 0; y < plane.height; ++y) {
                // Goes over the bytes of the picture only, not over padding at the end of a row.
                // Two roads may differ by 2 in a byte.
                for (uint32_t x = 0; x < plane.width * plane.bytesPerElement; ++x)
                    ASSERT_NEAR(plane.row(y)[x], byProcessor.planes[i].row(y)[x], 2) << x << ", " << y;
            }
        }
    }
}

TEST(MemoryConversion, DeepLayoutsNeedTheShaders)
{
    constexpr Size kSize{1280, 2};
    EXPECT_FALSE(conversionOn(SurfaceRoad::PassThrough, PixelRow::V210, kSize));
    const auto conversion = conversionOn(SurfaceRoad::Fastest, PixelRow::V210, kSize);
    // Where compute shaders can't be compiled, the right answer is no conversion at all, so the
    // test checks that before it leaves.
    ASSERT_EQ(conversion != nullptr, Platform::canCompileComputeShaders());
    if (!conversion)
        return;

    StripesRequest request;
    const Destination destination(PixelRow::V210, kSize);
    ASSERT_TRUE(conversion->render(request, {}, destination.planes));
    // Reads the second row, so a wrong distance between rows would show as well.
    const auto* words = reinterpret_cast<const uint32_t*>(destination.planes[0].row(1));
    // A V210 word holds three values of ten bits, the lowest first: here Cb, Y and Cr. White in
    // limited range is Y = 940 with both chroma values at the neutral 512.
    EXPECT_EQ(words[0], 512U | 940U << 10 | 512U << 20);
    // A block is six pixels in four words. 1280 / 6 gives 213 whole blocks, so the last one starts
    // at word 852 and holds just the pixels 1278 and 1279.
    const uint32_t* lastBlock = words + 1280 / 6 * 4;
    // Bits 10 to 19 are the luma of pixel 1278. Black is 64, so a larger value means that the
    // partly filled block was written.
    EXPECT_GT(lastBlock[0] >> 10 & 0x3FF, 64U);
    // The low ten bits of the second word are the luma of pixel 1279. Both pixels lie in the
    // stripe that starts at 1278, so they must be equal.
    EXPECT_EQ(lastBlock[1] & 0x3FF, lastBlock[0] >> 10 & 0x3FF);
}

TEST(MemoryConversion, AnOddSizeFallsBackToTheProcessor)
{
    // The height is the odd part. Asking for the shaders must still give a conversion that works,
    // and the check below reads the third row, which has no partner.
    constexpr Size kSize{34, 3};
    const auto conversion = conversionOn(SurfaceRoad::Shaders, PixelRow::Uyvy, kSize);
    ASSERT_TRUE(conversion);
    StripesRequest request;
    const Destination destination(PixelRow::Uyvy, kSize);
    ASSERT_TRUE(conversion->render(request, {}, destination.planes));
    EXPECT_EQ(destination.planes[0].row(2)[1], 235);
}

TEST(MemoryConversion, ADrawThatIsRefusedFailsAtOnceAndCopiesNothing)
{
    constexpr Size kSize{4, 2};
    const auto conversion = conversionOn(SurfaceRoad::PassThrough, PixelRow::Bgra, kSize);
    StripesRequest request;
    const Destination drawn(PixelRow::Bgra, kSize);
    ASSERT_TRUE(conversion->render(request, {}, drawn.planes));

    // The converter's output holds a picture, but this draw never began, as when a draw is open already.
    const Destination refused(PixelRow::Bgra, kSize);
    StripesRequest inner;
    // Runs inside the outer draw, so the converter is asked for a second picture while the first
    // is still open. The inner render must fail without copying the picture that the output
    // already holds, and the outer one must still succeed.
    request.whileDrawing = [&] { EXPECT_FALSE(conversion->render(inner, {}, refused.planes)); };
    EXPECT_TRUE(conversion->render(request, {}, drawn.planes));
    EXPECT_EQ(inner.finishes, 0);
    const Graphics::MemPlane& plane = refused.planes[0];
    // The row after the last one serves as the end of the range, so the bytes between the rows are
    // checked too.
    EXPECT_TRUE(std::all_of(plane.row(0), plane.row(plane.height), [](uint8_t byte) { return byte == 0; }));
}

TEST(GpuOutputConverter, RefusesASecondDrawAtOnceAndSurvivesOneThatThrows)
{
    const auto conversion = conversionOn(SurfaceRoad::PassThrough, PixelRow::Bgra, {4, 2});
    GpuOutputConverter& converter = conversion->converter();
    const IPtr<IPlaneImage> output = converter.getOutput();
    StripesRequest first;
    StripesRequest second;
    const auto drawSecond = [&] { return converter.draw(output.get(), second); };
    first.whileDrawing = [&] {
        EXPECT_EQ(drawSecond(), Result::False);
        // The callback waits for the other thread while the first draw is open. A converter that
        // waited for its turn instead of refusing would hang here.
        EXPECT_EQ(std::async(std::launch::async, drawSecond).get(), Result::False);
    };
    EXPECT_EQ(converter.draw(output.get(), first), Result::Ok);
    EXPECT_EQ(first.finishes, 1);
    EXPECT_EQ(second.finishes, 0);

    {
        const JournalInstalled installed(LogLevel::Error);
        // The callback throws in both draws that follow, yet the journal must hold a single line:
        // the same failure is not reported for each frame.
        first.whileDrawing = [] { throw std::bad_alloc(); };
        EXPECT_EQ(converter.draw(output.get(), first), Result::False);
        EXPECT_EQ(converter.draw(output.get(), first), Result::False);
        EXPECT_EQ(installed.journal->lines(),
                  std::vector<std::string>{"The drawing of a video frame dropped a frame: std::bad_alloc"});
    }
    // Succeeds only if the draws that threw have left the converter free, also for another thread.
    EXPECT_EQ(std::async(std::launch::async, drawSecond).get(), Result::Ok);

    EXPECT_EQ(converter.setColourDescription(
                  {ColorPrimaries::DisplayP3, ColorTransfer::Srgb, ColorMatrixCode::Bt709, ColorRange::Full}),
              Result::Ok);
    EXPECT_EQ(converter.setColourDescription(defaultColorCodes({1920, 1080})), Result::False);
}

TEST(GpuOutputConverter, ADispatchThatFailsFailsTheDraw)
{
    if (!Platform::canCompileComputeShaders())
        GTEST_SKIP() << "This system's compiler has no compute shaders.";
    const auto conversion = conversionOn(SurfaceRoad::Shaders, PixelRow::Uyvy, {4, 2});
    // The conversion that made this texture is destroyed at the end of the statement. The pointer
    // kept here holds the texture itself.
    const auto ofAnotherDevice = conversionOn(SurfaceRoad::Shaders, PixelRow::Uyvy, {4, 2})->converter().getOutput();
    StripesRequest request;
    EXPECT_EQ(conversion->converter().draw(ofAnotherDevice.get(), request), Result::False);
    // The drawing was finished before the failure, so the request is told even though the draw
    // returns False.
    EXPECT_EQ(request.finishes, 1);
    // Unlike the loss of a device, a failed dispatch does not retire the converter.
    EXPECT_TRUE(conversion->converter().isUsable());
}

/// A host whose surfaces draw on the device as they should, but name as the picture they drew an image in memory.
class MemoryIntermediates final : public Implements<IHostGraphics, IHostSurfaceFactory> {
public:
    MemoryIntermediates() { host_->setSurfaceRoad(SurfaceRoad::Shaders); }

    IHostFontCollection* getFonts() override { return host_->getFonts(); }
    Result supports(PixelRow row, SurfaceUsage usage) override { return host_->supports(row, usage); }
    IHostSurface* createSurface(const Size* size, PixelRow row, bool offScreen) override
    {
        const IPtr<IHostSurface> surface = adopt(host_->createSurface(size, row, offScreen));
        return surface ? makeObject<Surface>(surface).take() : nullptr;
    }

private:
    // Keeps a pair of images for each picture that is not readable. The caller gets the named one,
    // while the drawing goes into the other.
    struct Surface final : Implements<IHostSurface> {
        explicit Surface(IPtr<IHostSurface> real) : host(std::move(real)) {}

        IHostDrawTarget* getDrawTarget() override { return host->getDrawTarget(); }
        Result beginDrawing(IPlaneImage* image) override
        {
            // Swaps the named image for the texture behind it. Other images, and null, go to the
            // real surface unchanged.
            return host->beginDrawing(image && image == named.get() ? drawnInto.get() : image);
        }
        Result endDrawing(IPlaneImage* target) override { return host->endDrawing(target); }
        Result beginNativeAccess(void** device) override { return host->beginNativeAccess(device); }
        Result endNativeAccess() override { return host->endNativeAccess(); }

        IPlaneImage* createImage(const Size* size, bool readable) override
        {
            if (readable)
                return host->createImage(size, true);
            drawnInto = adopt(host->createImage(size, false));
            named = adopt(host->createImage(size, true));
            // The caller receives a reference of its own, because the member must keep the image
            // to recognise it in beginDrawing.
            return drawnInto ? retained(named.get()) : nullptr;
        }

        const IPtr<IHostSurface> host;
        IPtr<IPlaneImage> drawnInto;
        IPtr<IPlaneImage> named;
    };

    const IPtr<Host::GraphicsService> host_ = makeObject<Host::GraphicsService>();
};

TEST(GpuOutputConverter, APictureThatIsNoTextureOfTheDeviceFailsTheDraw)
{
    if (!Platform::canCompileComputeShaders())
        GTEST_SKIP() << "This system's compiler has no compute shaders.";
    constexpr Size kSize{4, 2};
    const auto graphics = makeObject<MemoryIntermediates>();
    const auto conversion = MemoryConversion::create(graphics.get(), kSize, PixelRow::Uyvy, {}, kBt709Limited);
    ASSERT_TRUE(conversion);
    // The output is a texture, so the shader road was chosen, and the failure below comes from the
    // intermediate picture.
    ASSERT_TRUE(query<IGpuTexture>(conversion->converter().getOutput())) << "the shaders convert";
    StripesRequest request;
    const Destination destination(PixelRow::Uyvy, kSize);
    EXPECT_FALSE(conversion->render(request, {}, destination.planes));
    EXPECT_EQ(request.finishes, 1);
    EXPECT_EQ(destination.planes[0].data[1], 0);
}

TEST(GpuFrameConverter, DrawsInTheFramesOwnRangeAndOnlyIntoPlanesThatFit)
{
    constexpr Size kSize{16, 2};
    constexpr ColorCodes kFullRange{.matrix = ColorMatrixCode::Bt709, .range = ColorRange::Full};
    const auto graphics = makeObject<Host::GraphicsService>();
    const auto converter = GpuFrameConverter::create(graphics.get(), PixelRow::Yuy2, kSize, kFullRange);
    StripesRequest request;
    const Destination destination(PixelRow::Yuy2, kSize);
    ASSERT_TRUE(converter->process(request, destination.planes));
    // Full range puts white at 255, where limited range would give 235.
    EXPECT_EQ(destination.planes[0].data[0], 255);

    // The temporary destination lives until the end of the whole expression, so its planes stay
    // valid during the call. It has four rows where the converter expects two.
    EXPECT_FALSE(converter->process(request, Destination(PixelRow::Yuy2, {16, 4}).planes));
    EXPECT_FALSE(converter->process(request, Destination(PixelRow::Bgra, kSize).planes)) << "the transfer refuses";
    // Without graphics, create still returns an object that can be called, and it is process that
    // reports the failure.
    EXPECT_FALSE(
        GpuFrameConverter::create(nullptr, PixelRow::Yuy2, kSize, kFullRange)->process(request, destination.planes));
}

} // namespace
} // namespace Tollerwyn::Video
