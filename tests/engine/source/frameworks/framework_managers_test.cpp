/*
 * Tests how the media services choose and combine frameworks, from the planning of filter work to
 * the lifetime of the shared objects. Scripted frameworks stand in for real ones: they accept or
 * refuse by score, container or filter type, and leave a trace of what was asked of them. The
 * services hang on one process-wide provider, so a test starts them with its own factories and the
 * fixture terminates them afterwards. Without that, a later start would keep the objects of the
 * earlier one.
 */
#include "base/string_object.h"
#include "core/source/common/allocator_interfaces.h"
#include "core/source/common/media_attr.h"
#include "engine/source/frameworks/filter_plan.h"
#include "engine/source/frameworks/media_services.h"
#include "engine/source/module/services/executor_access.h"
#include "engine/source/module/services/host_access.h"
#include "graphics/transfer/parallel_executor.h"
#include "tests/support/media_file.h"
#include "tests/support/picture_image.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {
namespace {

using Tollerwyn::Test::MediaFile;
using enum ImageFilterType;

constexpr PixelFormat kSourceFormat{9};
constexpr PixelFormat kTargetFormat{3};

IPtr<IMediaAttributes> sourceOf(Size size, AspectRatio aspect)
{
    auto set = createMediaAttributes();
    MediaAttr::setVideoPixelFormat(set, kSourceFormat);
    MediaAttr::setImgSize(set, size);
    MediaAttr::setImgDisplaySize(set, size);
    // A default ratio leaves the attribute unset, which is how a row describes a source that
    // states no aspect.
    if (aspect != AspectRatio{})
        MediaAttr::setImageAspectRatio(set, aspect);
    return set;
}

IPtr<IMediaAttributes> targetOf(PixelFormat format, Size size, uint8_t scalingMode)
{
    auto set = createMediaAttributes();
    MediaAttr::setVideoPixelFormat(set, format);
    MediaAttr::setImgDisplaySize(set, size);
    MediaAttr::setVideoInternalScalingModes(set, scalingMode);
    return set;
}

TEST(FilterPlan, SettlesTheSizeAndTheWork)
{
    const struct {
        Size source;
        AspectRatio aspect;
        PixelFormat format;
        // An empty size asks for none in particular, and the plan then takes the size at which the
        // source is shown: 1440x1080 at 16:9 becomes 1080 * 16 / 9 = 1920 wide.
        Size asked;
        // With kScalingModeFit the asked size is a box. A 16:9 picture in 100x100 gets 100 * 9 /
        // 16 = 56.25, so 56 rows.
        uint8_t mode;
        Size size;
        // Fit is part of the work just when the picture leaves some of the box free: 16:9 in
        // 1920x1080 fills it and is plain Scaling, while 4:3 becomes 1440x1080 and needs Fit. A
        // source of size 0x0 has no shape to keep and takes the asked size.
        ImageFilterType work;
    } cases[] = {
        {{1920, 1080}, {16, 9}, kSourceFormat, {1920, 1080}, 0, {1920, 1080}, None},
        {{1920, 1080}, {16, 9}, kTargetFormat, {}, 0, {1920, 1080}, Conversion},
        {{1920, 1080}, {16, 9}, {}, {1920, 1080}, 1, {1920, 1080}, Scaling},
        {{1440, 1080}, {16, 9}, {}, {}, 0, {1920, 1080}, Scaling},
        {{1440, 1080}, {}, {}, {}, 0, {1080, 1080}, Scaling},
        {{1440, 1080}, {4, 3}, {}, {1920, 1080}, kScalingModeFit, {1440, 1080}, Scaling | Fit},
        {{1920, 1080}, {16, 9}, {}, {100, 100}, kScalingModeFit, {100, 56}, Scaling | Fit},
        {{1280, 720}, {16, 9}, {}, {1920, 1080}, kScalingModeFit, {1920, 1080}, Scaling},
        {{0, 0}, {16, 9}, {}, {640, 480}, kScalingModeFit, {640, 480}, Scaling},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        const FilterPlan plan =
            planImageFilters(sourceOf(row.source, row.aspect), targetOf(row.format, row.asked, row.mode));
        EXPECT_EQ(plan.targetSize, row.size);
        EXPECT_EQ(plan.filterBits, row.work);
    }
}

/// Stands for whatever a framework makes, and remembers what it was made from.
struct Product final : Implements<IReaderHandle, IMediaReader, IImageFilter> {
    // A null description is allowed. It makes a reader that opens but has no media info, which the
    // manager must treat as a failure.
    explicit Product(IMediaAttributes* description) : info(description) {}

    // One object plays handle, reader and filter, so each getter adds a reference that the caller
    // has to give back.
    IMediaReader* getReader() override { return retained(this); }
    IVideoStreamReader* getVideoStream(uint32_t) override { return nullptr; }
    IAudioPacketStream* getAudioStream(uint32_t) override { return nullptr; }
    IMediaAttributes* getMediaInfo() override { return retained(info); }
    IMediaSample* process(IMediaSample*) override { return nullptr; }
    IMediaAttributes* getOutputAttributes() override { return retained(info); }

    IPtr<IMediaAttributes> info;
};

/// Accepts "mp4" with its score. What it then makes depends on its name: 'Y' a reader, 'N' not even a handle.
struct ScriptedReaders final : Implements<IReaderFramework, IFrameworkProbe> {
    ScriptedReaders(std::string& triedNames, char ownName, int32_t ownScore)
        : tried(triedNames), name(ownName), score(ownScore)
    {}

    Result probe(IUnknown*, int32_t* answer, IMediaAttributes* input, IMediaAttributes*) override
    {
        *answer = score;
        // The comparison is exact, so "clip.MP4" is accepted just because the container name
        // arrives here in lower case.
        return okIf(score > 0 && std::string_view(*MediaAttr::getVideoContainerFormat(input)) == "mp4");
    }

    IReaderHandle* createReader(IUnknown*, IMediaSource*) override
    {
        // The attempt is noted before its outcome is known, so frameworks that fail show up in the
        // trace too.
        tried += name;
        return name == 'N' ? nullptr
                           : makeObject<Product>(name == 'Y' ? createMediaAttributes().get() : nullptr).take();
    }

    std::string& tried;
    char name;
    int32_t score;
};

/// Scales or converts, but not both at once.
struct SingleStepFilters final : Implements<IFilterFramework, IFrameworkProbe> {
    Result probe(IUnknown*, int32_t*, IMediaAttributes* input, IMediaAttributes*) override
    {
        // The attribute is read without a check, so it must have been set on the input before the
        // probe.
        const ImageFilterType types{*MediaAttr::getImageFilterTypes(input)};
        return okIf(types == Scaling || types == Conversion);
    }

    IImageFilter* createFilter(IUnknown*, IMediaAttributes* input, IMediaAttributes*) override
    {
        // The filter reports the input that it was made from as its output attributes. The test
        // reads them to see which step each filter was given.
        return makeObject<Product>(input).take();
    }
};

class MediaServices : public testing::Test {
protected:
    ~MediaServices() override { provider->terminate(); }

    IServiceProvider* provider = getServiceProvider();
};

TEST_F(MediaServices, ReadersAreTriedByScoreThenInOrderUntilOneGivesInfo)
{
    // In the first row b leads with 60, then a and c follow at 50 in the order of registration,
    // then Y at 40. The framework x refuses with its score of 0, and d with 1 is not reached
    // because Y succeeds first.
    const struct {
        std::vector<std::pair<char, int32_t>> frameworks;
        const char* file;
        std::string expected;
    } cases[] = {
        {{{'a', 50}, {'x', 0}, {'b', 60}, {'c', 50}, {'d', 1}, {'Y', 40}}, "clip.MP4", "bacY"},
        {{{'Y', 50}, {'N', 60}}, "clip.mp4", "NY"},
        {{{'a', 50}}, "clip.mp4", "a"},
        {{{'Y', 50}}, "clip", ""},
    };
    for (const auto& [frameworks, file, expected] : cases) {
        std::string tried;
        MediaSetup setup;
        for (const auto& script : frameworks) {
            const IPtr<IReaderFramework> framework = makeObject<ScriptedReaders>(tried, script.first, script.second);
            // The lambda holds its own reference to the framework, so the factory hands out this
            // one object whenever it is asked.
            setup.factories.push_back(
                createFrameworkFactory({{IReaderFramework::iid, [framework] { return framework; }}}));
        }
        startMediaServices(nullptr, std::move(setup));
        const auto handle = findService<ReaderFrameworkManager>()->openReader(makeObject<MediaFile>(file).get());
        EXPECT_EQ(tried, expected);
        EXPECT_EQ(handle != nullptr, expected.ends_with('Y'));
        // Starting the services again while they run would keep the frameworks of this row, and
        // those refer to the trace string that ends with this pass of the loop.
        provider->terminate();
    }
}

TEST_F(MediaServices, WorkThatNoOneFilterDoesIsSplitWithScalingFirst)
{
    startMediaServices(nullptr, {{createFrameworkFactory({lazyObject<IFilterFramework, SingleStepFilters>()})}});
    const auto* manager = findService<FilterFrameworkManager>();
    const auto source = sourceOf({1920, 1080}, {16, 9});

    const auto filters = manager->createFilter(source.get(), targetOf(kTargetFormat, {640, 360}, 0).get());
    ASSERT_EQ(filters.size(), 2u);
    // These are the inputs of the two filters, not their results: the first starts from the full
    // 1920x1080, and the second from the 640x360 that scaling has left.
    const auto first = adopt(filters[0]->getOutputAttributes()), second = adopt(filters[1]->getOutputAttributes());
    Size scaled, converted;
    MediaAttr::getImgDisplaySize(first, scaled);
    MediaAttr::getImgDisplaySize(second, converted);
    EXPECT_EQ(MediaAttr::getImageFilterTypes(first), static_cast<int32_t>(Scaling));
    EXPECT_EQ(scaled, (Size{1920, 1080}));
    EXPECT_EQ(converted, (Size{640, 360}));

    // A 16:9 picture fills just 640x360 of this box, so the scaling step also carries Fit, which
    // the scripted framework refuses. The result is then empty and does not hold the conversion
    // step alone.
    EXPECT_TRUE(manager->createFilter(source.get(), targetOf(kTargetFormat, {640, 640}, kScalingModeFit).get()).empty())
        << "nothing fits";
}

TEST_F(MediaServices, SharedObjectsAndTheHostLastFromStartToTermination)
{
    const auto host = makeHostAccess(nullptr);
    startMediaServices(host.get(), {});
    const auto executor = query<IParallelExecutor>(provider);
    ASSERT_TRUE(executor && query<IImageAllocator>(provider));
    EXPECT_EQ(query<IImageAllocator>(provider), query<IImageAllocator>(provider));
    // A second start while the services run changes nothing, as the unchanged executor shows.
    startMediaServices(host.get(), {});
    EXPECT_EQ(query<IParallelExecutor>(provider), executor);
    EXPECT_EQ(queryHostApplication(provider), host);

    provider->terminate();
    void* answer = nullptr;
    EXPECT_EQ(provider->queryInterface(IHostAccess::iid, &answer), Result::Unexpected);
    EXPECT_FALSE(query<IParallelExecutor>(provider) || findService<WriterFrameworkManager>());
    startMediaServices(nullptr, {});
    // The local pointer still keeps the old executor alive, so the new one cannot have the same
    // address by chance.
    EXPECT_NE(query<IParallelExecutor>(provider), executor);
}

TEST_F(MediaServices, AFrameIsConvertedOnlyWhileThereIsAnExecutor)
{
    Tollerwyn::Test::PictureImage source({PixelRow::Bgra, {1, 1}}), destination({PixelRow::Argb, {1, 1}});
    // In Bgra order these bytes are blue 1, green 2, red 3 and alpha 4, which Argb stores as 4, 3,
    // 2, 1.
    source.picture.bytes[0] = {1, 2, 3, 4};
    EXPECT_FALSE(convertFrame(source, destination));
    startMediaServices(nullptr, {});
    EXPECT_TRUE(convertFrame(source, destination));
    EXPECT_EQ(destination.picture.bytes[0], (std::vector<uint8_t>{4, 3, 2, 1}));
}

/// Accepts every format, makes no decoder, and says why.
struct FailingDecoders final : Implements<IVideoDecoderFramework, IFrameworkProbe, IDecoderFailureReport> {
    explicit FailingDecoders(int32_t ownScore) : score(ownScore) {}

    Result probe(IUnknown*, int32_t* answer, IMediaAttributes*, IMediaAttributes*) override
    {
        *answer = score;
        return Result::Ok;
    }
    IVideoDecoder* createDecoder(IUnknown*, IMediaAttributes*, IMediaAttributes*) override { return nullptr; }
    void getMessage(StringObject* message) override { message->append(std::to_string(score).c_str()); }
    void setReported(bool) override {}

    int32_t score;
};

TEST_F(MediaServices, OnlyTheBestFrameworkSaysWhyThereIsNoDecoder)
{
    MediaSetup setup;
    // The best score stands in the middle, so neither the first nor the last framework registered
    // would pass for it.
    for (const int32_t score : {40, 60, 50}) {
        // The score is captured by value because the lambda runs after this pass of the loop has
        // ended.
        const auto make = [score] { return IPtr<IVideoDecoderFramework>(makeObject<FailingDecoders>(score)); };
        setup.factories.push_back(createFrameworkFactory({{IVideoDecoderFramework::iid, make}}));
    }
    startMediaServices(nullptr, std::move(setup));
    const auto message = makeObject<StringObject>();
    EXPECT_FALSE(findService<VideoDecoderFrameworkManager>()->createDecoder(nullptr, nullptr, message.get()));
    // Each framework appends its own score, so a second one that was asked would make the text
    // longer than "60".
    EXPECT_STREQ(message->text8(), "60");
}

} // namespace
} // namespace Tollerwyn::Video
