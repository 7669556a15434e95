/*
 * Tests the image filter framework in two ways. The first test probes it directly with described
 * formats and compares the answer with the filter that it would be asked for. The others go
 * through the services with the module's own frameworks and run color bars through the one filter
 * that results, to see the picture or the lack of one.
 */
#include "core/source/common/frame_lock.h"
#include "core/source/common/media_attr.h"
#include "engine/source/frameworks/image_filter_framework.h"
#include "engine/source/module/entry/wiring.h"
#include "tests/support/color_bars.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {
namespace {

using namespace Tollerwyn::Test;

IPtr<IMediaAttributes> describe(PixelFormat format, Size size = {})
{
    IPtr<IMediaAttributes> set = createMediaAttributes();
    MediaAttr::setVideoPixelFormat(set, format);
    MediaAttr::setImgSize(set, size);
    MediaAttr::setImgDisplaySize(set, size);
    return set;
}

TEST(ImageFilterFramework, AcceptsOnlyWhatItsFiltersAreFor)
{
    using enum ImageFilterType;
    // A pair is judged together with the work: V210 to Bgra is refused for Conversion and for
    // Scaling, and Nv12 to itself is refused once Fit is asked for.
    const struct {
        ImageFilterType types;
        PixelFormat from, to;
        bool accepted;
    } cases[] = {
        {Conversion, PixelFormat::Planar411, PixelFormat::Uyvy, true},
        {Conversion, PixelFormat::Nv12, PixelFormat::Planar420, false},
        {Conversion, PixelFormat::V210, PixelFormat::Bgra, false},
        {Scaling, PixelFormat::P216, PixelFormat::None, true},
        {Scaling, PixelFormat::V210, PixelFormat::Bgra, false},
        {Scaling | Conversion, PixelFormat::Nv12, PixelFormat::Bgra, true},
        {Scaling | Fit, PixelFormat::Nv12, PixelFormat::Nv12, false},
        {None, PixelFormat::Nv12, PixelFormat::Bgra, false},
    };
    const IPtr<ImageFilterFramework> framework = makeObject<ImageFilterFramework>();
    for (const auto& [types, from, to, accepted] : cases) {
        SCOPED_TRACE(testing::Message() << int(types) << ": " << int(from) << " to " << int(to));
        const IPtr<IMediaAttributes> source = describe(from);
        const IPtr<IMediaAttributes> target = describe(to);
        int32_t score = 0;
        // Without filter types on the source there is nothing to judge, so the probe reports a bad
        // argument and no filter is made.
        EXPECT_EQ(framework->probe(nullptr, &score, source.get(), target.get()), Result::InvalidArgument);
        EXPECT_FALSE(adopt(framework->createFilter(nullptr, source.get(), target.get())));

        MediaAttr::setImageFilterTypes(source, static_cast<int32_t>(types));
        EXPECT_EQ(framework->probe(nullptr, &score, source.get(), target.get()), okIf(accepted));
        // The score is not reset between the two probes, so a 0 here means that neither of them
        // left a score for refused work.
        EXPECT_EQ(score, accepted ? 50 : 0);
        // The probe must leave the source attributes as they were, since the caller goes on using
        // them.
        EXPECT_EQ(MediaAttr::getVideoPixelFormat(source), from);
    }
}

/// With the module's own frameworks.
class RegisteredImageFilter : public testing::Test {
protected:
    RegisteredImageFilter() { startMediaServices(nullptr, moduleMediaSetup()); }
    ~RegisteredImageFilter() override { stopMediaServices(); }

    static IPtr<IMediaSample> filterColorBars(PixelFormat from, Size size, PixelFormat to, Size targetSize)
    {
        const auto filters = findService<FilterFrameworkManager>()->createFilter(describe(from, size).get(),
                                                                                 describe(to, targetSize).get());
        // This does not stop the test, but at() below throws on an empty list where an index would
        // read past its end.
        EXPECT_EQ(filters.size(), 1u);
        // The filters end with this function, so the frame must stay valid without them.
        return adopt(filters.at(0)->process(colorBars(from, size).get()));
    }
};

TEST_F(RegisteredImageFilter, MakesAThumbnailInTheRightColors)
{
    // No scaling mode is set, so 70x40 is taken as asked although 16:9 would give 40 rows a width
    // of about 71. The reduction is roughly 27 to 1.
    const IPtr<IMediaSample> thumbnail = filterColorBars(PixelFormat::Nv12, {1920, 1080}, PixelFormat::Bgra, {70, 40});
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(getSampleMemoryBuffer(thumbnail.get())->size(), (Size{70, 40}));
    // A bar is four chroma samples wide, so even an exact Lanczos filter rings by 5 in its middle. On top of that, a
    // strong reduction drops its many tiny weights, which darkens the picture a little.
    EXPECT_LE(distanceFromColorBars(thumbnail.get()), 8);
}

TEST_F(RegisteredImageFilter, GivesNoFrameForAPairWithoutATransfer)
{
    // A filter is still created for these pairs, as filterColorBars checks. The missing transfer
    // shows when a frame is asked for, as an empty result.
    EXPECT_FALSE(filterColorBars(PixelFormat::P010, {64, 32}, PixelFormat::Nv12, {64, 32}));
    EXPECT_FALSE(filterColorBars(PixelFormat::Planar422P10, {64, 32}, PixelFormat::Uyvy, {32, 16}));
}

} // namespace
} // namespace Tollerwyn::Video
