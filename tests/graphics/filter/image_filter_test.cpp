/*
 * Runs the scaling and conversion filters, alone and in a chain, over color bars, noise and blank
 * frames. The helpers build a filter from a set of target attributes, and apply pushes one frame
 * through it, with null meaning that no frame came out. Filters keep state between frames, so
 * several tests reuse one filter across formats, apertures and failures. Results that are not Bgra
 * are converted to it before they are measured against the bars.
 */
#include "core/source/common/frame_lock.h"
#include "core/source/common/image_frame.h"
#include "core/source/common/media_attr.h"
#include "core/source/common/mem_plane.h"
#include "core/source/common/sample_timing.h"
#include "graphics/filter/filter_chain.h"
#include "graphics/filter/filter_description.h"
#include "graphics/filter/filter_kind.h"
#include "graphics/transfer/parallel_executor.h"
#include "tests/support/color_bars.h"
#include "tests/support/picture_image.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {
namespace {

using namespace Tollerwyn::Test;

IPtr<IImageFilter> scalingTo(Size size)
{
    const IPtr<IMediaAttributes> target = createMediaAttributes();
    MediaAttr::setImgDisplaySize(target, size);
    return ScalingFilterKind().createFilter(nullptr, createMediaAttributes().get(), target.get());
}

// None leaves the format out of the target, which is how a test asks for a conversion to nothing.
// A null context is passed on as it is.
IPtr<IImageFilter> conversionTo(PixelFormat format, const IPtr<IParallelExecutor>& context = createParallelExecutor())
{
    const IPtr<IMediaAttributes> target = createMediaAttributes();
    if (format != PixelFormat::None)
        MediaAttr::setVideoPixelFormat(target, format);
    return ConversionFilterKind().createFilter(context.get(), nullptr, target.get());
}

IPtr<IMediaSample> apply(const IPtr<IImageFilter>& filter, const IPtr<IMediaSample>& frame)
{
    // process returns a reference that the caller owns; adopt takes it over without adding
    // another.
    return adopt(filter->process(frame.get()));
}

TEST(ScalingFilter, ScalesTheApertureOfEveryFormatThatComesItsWay)
{
    using enum PixelFormat;
    // One filter, so that it meets a new format with the same aperture.
    const IPtr<IImageFilter> scaling = scalingTo({96, 20});
    const IPtr<IImageFilter> conversion = conversionTo(Bgra);
    for (const PixelFormat format : {Nv12, Yuy2, Uyvy, Planar420, Planar422, Planar411, Bgra, Rgba, Argb, Abgr,
                                     Planar422P10, P010, P210, P016, P216}) {
        SCOPED_TRACE(static_cast<int>(format));
        // The bars lie in a 256 by 48 aperture within a 320 by 64 picture, so scaling the whole
        // picture would shift them.
        const IPtr<IMediaSample> scaled = apply(scaling, colorBars(format, {320, 64}, {32, 8, 256, 48}));
        ASSERT_TRUE(scaled);
        EXPECT_EQ(getSampleMemoryBuffer(scaled.get())->pixelFormat(), format);
        EXPECT_EQ(getSampleMemoryBuffer(scaled.get())->size(), (Size{96, 20}));
        // Planar411 has one chroma sample to four columns, which blurs the bars' edges, so it may
        // be further off.
        EXPECT_LE(distanceFromColorBars(apply(conversion, scaled).get()), format == Planar411 ? 24 : 4);
    }
}

TEST(ScalingFilter, RoundsToWholeChromaSamplesAndFollowsTheAperture)
{
    const IPtr<IImageFilter> filter = scalingTo({301, 201});
    const auto outputSize = [&] {
        Size size;
        MediaAttr::getImgDisplaySize(adopt(filter->getOutputAttributes()), size);
        return size;
    };
    // Before the first frame the filter can report only the size it was asked for; the chroma
    // layout that forces the rounding is not known yet.
    EXPECT_EQ(outputSize(), (Size{301, 201}));

    // Nv12 shares a chroma sample among 2 by 2 pixels, so 301 by 201 grows to 302 by 202. The
    // second aperture makes the same filter adapt to a new source area while its output size
    // stays.
    for (const Rect aperture : {Rect{1, 1, 161, 99}, Rect{0, 0, 640, 40}}) {
        const IPtr<IMediaSample> scaled = apply(filter, colorBars(PixelFormat::Nv12, {640, 100}, aperture));
        ASSERT_TRUE(scaled);
        EXPECT_EQ(getSampleMemoryBuffer(scaled.get())->displayInfo().aperture, (Rect{0, 0, 302, 202}));
        EXPECT_EQ(outputSize(), (Size{302, 202}));
        EXPECT_LE(distanceFromColorBars(apply(conversionTo(PixelFormat::Bgra), scaled).get()), 6);
    }
}

TEST(ScalingFilter, RecoversFromFramesThatItCannotScale)
{
    const IPtr<IImageFilter> filter = scalingTo({32, 16});
    const IPtr<IMediaSample> good = colorBars(PixelFormat::Nv12, {64, 32});
    // No frame, a format that cannot be scaled, and an aperture smaller than one chroma sample. A
    // good frame follows each, so a failure that stuck in the filter would show.
    for (const IPtr<IMediaSample>& bad : {IPtr<IMediaSample>(), blankFrame(PixelFormat::V216, {64, 32}),
                                          blankFrame(PixelFormat::Nv12, {64, 32}, {0, 0, 1, 1})}) {
        EXPECT_FALSE(apply(filter, bad));
        EXPECT_TRUE(apply(filter, good));
    }
    for (const Size size : {Size{0, 0}, Size{-8, 8}, Size{65535, 8}, Size{INT32_MAX, 8}})
        EXPECT_FALSE(apply(scalingTo(size), good));
}

TEST(ImageFilters, TakeAnApertureWithAnOddOriginThatEndsAtThePicturesEdge)
{
    for (const PixelFormat format : {PixelFormat::Nv12, PixelFormat::Yuy2}) {
        for (const Rect aperture : {Rect{9, 0, 702, 32}, Rect{0, 3, 64, 32}, Rect{1, 1, 63, 31}}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(format) << " from column " << aperture.x);
            // The picture ends where the aperture does, as at column 9 + 702 = 711. Rounding the
            // aperture outwards to whole chroma samples would reach past that edge.
            const auto frame =
                blankFrame(format, {aperture.x + aperture.width, aperture.y + aperture.height}, aperture);
            EXPECT_TRUE(apply(scalingTo({32, 16}), frame));
            EXPECT_TRUE(apply(conversionTo(PixelFormat::Bgra), frame));
        }
    }
}

TEST(ImageScaler, IsSetUpOnceForSizesThatKeepChromaWhole)
{
    const IPtr<IScalerRegistry> registry = createScalerRegistry();
    // A scaler keeps the format, so a pair of different formats gets none.
    EXPECT_FALSE(adopt(registry->createScaler(PixelFormat::Nv12, PixelFormat::Bgra)));
    EXPECT_FALSE(adopt(registry->createScaler(PixelFormat::None, PixelFormat::None)));

    const IPtr<IImageScaler> scaler = adopt(registry->createScaler(PixelFormat::Planar411, PixelFormat::Planar411));
    // Without a setup there are no sizes to work with, so process has to refuse.
    EXPECT_FALSE(scaler->process({}, {}));
    // Widths must be multiples of four in this format, which rules out 18 and then 6. The odd
    // heights 5 and 3 are fine, since chroma is not reduced vertically.
    EXPECT_FALSE(scaler->setup({18, 5}, {8, 3}));
    EXPECT_FALSE(scaler->setup({16, 5}, {6, 3}));
    EXPECT_TRUE(scaler->setup({16, 5}, {8, 3}));
    // Refused for coming second: the same sizes were accepted just before.
    EXPECT_FALSE(scaler->setup({16, 5}, {8, 3}));
}

TEST(ConversionFilter, ConvertsTheApertureAndKeepsTimingAndColor)
{
    const IPtr<IMediaSample> frame = colorBars(PixelFormat::Planar420, {720, 400}, {40, 8, 640, 384});
    frame->setTiming(createSampleTiming(42, 40, 1, true).get());
    const IPtr<IMediaSample> converted = apply(conversionTo(PixelFormat::Bgra), frame);
    ASSERT_TRUE(converted);
    const IPtr<IVideoImage> image = getSampleMemoryBuffer(converted.get());
    // The output covers the aperture alone, not the 720 by 400 picture.
    EXPECT_EQ(image->size(), (Size{640, 384}));
    EXPECT_EQ(image->colorCodes(), getSampleMemoryBuffer(frame.get())->colorCodes());
    EXPECT_EQ(timesOf(converted.get()).presentationTime, 42);
    EXPECT_LE(distanceFromColorBars(converted.get()), 3);
}

TEST(ConversionFilter, GivesNoFrameThatItHasNotWritten)
{
    // Reports failure without running the job, so the output picture stays unwritten and must not
    // be handed on.
    struct IdleExecutor final : Implements<IParallelExecutor> {
        Result execute(ParallelJob&) override { return Result::False; }
    };
    const IPtr<IMediaSample> frame = colorBars(PixelFormat::P010, {64, 32});
    // There is no conversion for this pair of formats, and a missing executor or target format
    // below prevents the filter itself.
    EXPECT_FALSE(apply(conversionTo(PixelFormat::Nv12), frame));
    EXPECT_FALSE(apply(conversionTo(PixelFormat::Bgra, makeObject<IdleExecutor>()), frame));
    EXPECT_FALSE(conversionTo(PixelFormat::Bgra, nullptr));
    EXPECT_FALSE(conversionTo(PixelFormat::None));
}

TEST(ConversionFilter, ConvertsOnlyWhatLiesInsideThePicture)
{
    // The part outside would come out as whatever the pool held.
    const IPtr<IImageFilter> filter = conversionTo(PixelFormat::Bgra);
    // Noise differs from pixel to pixel, so a part taken from the wrong place does not match.
    const Picture picture = Picture::noise(PixelRow::Nv12, {64, 32});
    const auto convert = [&](Rect aperture) {
        const auto source = makeObject<PictureImage>(picture);
        source->aperture = aperture;
        return apply(filter, makeImageFrameForSource(nullptr, source.get()));
    };
    // Each aperture is paired with its overlap with the picture. The second one runs from column
    // -16 to 48 and from row -8 to 24, which leaves 48 by 24 at the origin.
    const std::pair<Rect, Rect> cases[] = {
        {{0, 0, 96, 48}, {0, 0, 64, 32}}, {{-16, -8, 64, 32}, {0, 0, 48, 24}}, {{32, 16, 64, 32}, {32, 16, 32, 16}}};
    for (const auto& [aperture, inside] : cases) {
        SCOPED_TRACE(testing::Message() << aperture.x << "," << aperture.y);
        const IPtr<IMediaSample> converted = convert(aperture), expected = convert(inside);
        ASSERT_TRUE(converted && expected);
        const IPtr<IVideoImage> image = getSampleMemoryBuffer(converted.get());
        const IPtr<IVideoImage> expectedImage = getSampleMemoryBuffer(expected.get());
        ASSERT_EQ(image->size(), inside.size());
        // The locks have to be held for as long as the planes' rows are read.
        const FrameLock locks[] = {FrameLock(image), FrameLock(expectedImage)};
        const Graphics::MemPlane plane = makeMemPlaneList(*image, Graphics::PlaneAccess::Read)[0];
        const Graphics::MemPlane expectedPlane = makeMemPlaneList(*expectedImage, Graphics::PlaneAccess::Read)[0];
        // Compares four bytes for each pixel and leaves out any padding at the end of a row.
        for (int32_t y = 0; y < plane.height; ++y)
            EXPECT_TRUE(std::equal(plane.row(y), plane.row(y) + 4 * plane.width, expectedPlane.row(y))) << "row " << y;
    }
    // Starts right at the picture's edge, column 64, so nothing of it lies inside.
    EXPECT_FALSE(convert({64, 0, 16, 16}));
    EXPECT_FALSE(convert({0, 0, -8, 16}));
}

TEST(ImageFilterChain, PassesAFrameOnUntilAFilterFails)
{
    const IPtr<IMediaSample> frame = colorBars(PixelFormat::P010, {64, 32});
    const IPtr<ImageFilterChain> chain = makeObject<ImageFilterChain>();
    // An empty chain hands back the very same frame, not a copy.
    EXPECT_EQ(apply(chain, frame), frame);
    chain->addFilter(scalingTo({32, 16}));
    EXPECT_EQ(getSampleMemoryBuffer(apply(chain, frame).get())->size(), (Size{32, 16}));
    // Scaling keeps P010, which cannot be converted to Uyvy, so the chain gives no frame at all
    // instead of the last good one.
    chain->addFilter(conversionTo(PixelFormat::Uyvy));
    chain->addFilter(scalingTo({16, 8}));
    EXPECT_FALSE(apply(chain, frame));
}

TEST(ImageFilterDescription, TakesAMissingTargetSizeFromTheSourceAspect)
{
    const IPtr<IMediaAttributes> source = createMediaAttributes();
    MediaAttr::setImgSize(source, {1440, 1080});
    MediaAttr::setImageAspectRatio(source, {16, 9});
    // The height is kept and the width follows from the aspect: 1080 * 16 / 9 = 1920.
    EXPECT_EQ(ImageFilterDescription::read(ImageFilterType::Scaling, source, createMediaAttributes()).targetDisplaySize,
              (Size{1920, 1080}));
}

} // namespace
} // namespace Tollerwyn::Video
