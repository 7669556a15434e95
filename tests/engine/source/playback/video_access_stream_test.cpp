/*
 * Drives VideoAccessStream2 with scripted decoders, so that a decoded frame can be told by its
 * number. The fixture starts the media services with its own framework added to the module's
 * setup, and stops them when the test ends. A test fills in the shared request, builds a stream
 * over the framework's current script and opens it; decodeFrames then pulls frames through
 * whatever filters the request called for. Changes to the framework or the request have to be made
 * before the open or reconfigure that is meant to see them.
 */
#include "base/string_object.h"
#include "core/source/common/frame_lock.h"
#include "engine/source/frameworks/media_services.h"
#include "engine/source/module/entry/wiring.h"
#include "engine/source/playback/video_access_stream2.h"
#include "tests/support/decoding.h"
#include "tests/support/scripted_video.h"

#include <gtest/gtest.h>

#include <thread>

namespace Tollerwyn::Video {
namespace {

using namespace Test;

/// Outbids the module's own decoders with a scripted one, or fails with a message.
struct ScriptedFramework final
    : Implements<IFrameworkFactory, IVideoDecoderFramework, IFrameworkProbe, IDecoderFailureReport> {
    // Fourteen pictures, so indices run from 0 to 13; the threaded test wraps its own with % 14 to
    // stay inside.
    IPtr<ScriptedStream> stream = makeObject<ScriptedStream>("IbbPbbPIbbPbbP");
    // Read at each createDecoder call, so a test may set it after the services have started.
    bool fails = false;

    // Hands out this same object, so the fields that a test changes are those that the services'
    // calls read.
    Result createFramework(const Uid& kind, void** framework) override { return queryInterface(kind, framework); }
    Result probe(IUnknown*, int32_t* score, IMediaAttributes*, IMediaAttributes*) override
    {
        *score = 100;
        return Result::Ok;
    }
    // The caller owns the decoder, hence take(). A null one makes the services turn to getMessage
    // for the reason.
    IVideoDecoder* createDecoder(IUnknown*, IMediaAttributes*, IMediaAttributes*) override
    {
        return fails ? nullptr : makeObject<ScriptedStreamDecoder>(stream, 2).take();
    }
    void setReported(bool) override {}
    void getMessage(StringObject* message) override { message->setText("No licence"); }
};

class AccessStream : public testing::Test {
protected:
    AccessStream()
    {
        MediaSetup setup = moduleMediaSetup();
        setup.factories.push_back(framework);
        // Stands in for the built-in decoder: it notes the message that it would show and still
        // delivers a decoder, which is why an open can succeed although the framework gave none.
        setup.makeBuiltInDecoder = [this](IUnknown*, StringObject* message, IMediaAttributes*, IMediaAttributes*) {
            shownMessage = message->getText8();
            return makeObject<ScriptedStreamDecoder>(framework->stream, 2);
        };
        startMediaServices(nullptr, std::move(setup));
    }
    // The services hold a lambda that uses this fixture, so they are stopped here, before the
    // members are destroyed.
    ~AccessStream() override { stopMediaServices(); }

    IPtr<VideoAccessStream2> makeStream(int32_t index = 0)
    {
        // Reads the framework's stream at each call, so a script that a test has swapped in is the
        // one that gets opened.
        return makeObject<VideoAccessStream2>(makeSourceOf(framework->stream).get(), index);
    }

    static IPtr<IVideoImage> imageOf(IVideoAccessStream& stream)
    {
        // An inner frame of the script, number 5. The result is null if the stream yields no
        // frame, as before it is opened.
        return getSampleMemoryBuffer(decodeFrames(stream, {5}).at(0).get());
    }

    const IPtr<ScriptedFramework> framework = makeObject<ScriptedFramework>();
    const IPtr<IMediaAttributes> request = createMediaAttributes();
    std::string shownMessage;
};

TEST_F(AccessStream, ChangesItsSerialWithEveryConfiguration)
{
    // The source has one stream, so index 0 is its only valid one; -1 and 1 lie just outside on
    // either side.
    EXPECT_EQ(makeStream(-1)->open(request.get()), Result::False);
    EXPECT_EQ(makeStream(1)->open(request.get()), Result::False);

    const auto stream = makeStream();
    EXPECT_EQ(imageOf(*stream), nullptr);
    EXPECT_EQ(stream->reconfigure(request.get()), Result::False);
    // Refused calls leave the serial alone: it stays 1 after the early reconfigure and 2 after the
    // second open. The reconfigure that works and the reopening after close then bring it to 4.
    EXPECT_EQ(stream->getSerial(), 1u);
    EXPECT_EQ(stream->open(request.get()), Result::Ok);
    EXPECT_EQ(stream->open(request.get()), Result::False);
    EXPECT_EQ(stream->getSerial(), 2u);
    EXPECT_EQ(stream->reconfigure(request.get()), Result::Ok);
    stream->close();
    EXPECT_EQ(stream->open(request.get()), Result::Ok);
    EXPECT_EQ(stream->getSerial(), 4u);
    EXPECT_EQ(scriptedNumberOf(decodeFrames(*stream, {9}).at(0).get()), 9);
}

TEST_F(AccessStream, FiltersFramesIntoWhatWasAskedFor)
{
    const auto stream = makeStream();
    MediaAttr::setVideoPixelFormat(request, PixelFormat::Uyvy);
    MediaAttr::setImgDisplaySize(request, {64, 32});
    ASSERT_EQ(stream->open(request.get()), Result::Ok);
    EXPECT_EQ(imageOf(*stream)->pixelFormat(), PixelFormat::Uyvy);
    EXPECT_EQ(imageOf(*stream)->size(), (Size{64, 32}));

    // No filter makes this format, so the stream goes on as it was.
    MediaAttr::setVideoPixelFormat(request, PixelFormat::Planar444P12);
    EXPECT_EQ(stream->reconfigure(request.get()), Result::False);
    EXPECT_EQ(imageOf(*stream)->pixelFormat(), PixelFormat::Uyvy);
    // A new stream has no earlier configuration to keep, so the same request makes its open fail.
    EXPECT_EQ(makeStream()->open(request.get()), Result::False);
}

TEST_F(AccessStream, ScalesToTheStreamsDisplaySizeIfTheDecoderHasAnother)
{
    // The request names no size here, so the 32 by 16 can come only from the stream's info. The
    // 2:1 aspect agrees with that size and does not stretch it.
    MediaAttr::setImgDisplaySize(framework->stream->info, {32, 16});
    MediaAttr::setImageAspectRatio(framework->stream->info, {2, 1});
    const auto stream = makeStream();
    ASSERT_EQ(stream->open(request.get()), Result::Ok);
    EXPECT_EQ(imageOf(*stream)->size(), (Size{32, 16}));
}

TEST_F(AccessStream, ShowsWhyThereIsNoDecoderUnlessToldNotTo)
{
    framework->fails = true;
    MediaAttr::setVideoInternalSuppressErrorMessage(request, true);
    EXPECT_EQ(makeStream()->open(request.get()), Result::False);
    EXPECT_EQ(shownMessage, "");
    MediaAttr::setVideoInternalSuppressErrorMessage(request, false);
    EXPECT_EQ(makeStream()->open(request.get()), Result::Ok);
    EXPECT_EQ(shownMessage, "No licence");
}

TEST_F(AccessStream, NeedsACodecForAnIndexButNotIfTheStreamPlansItself)
{
    for (const bool plansItself : {false, true}) {
        framework->stream = makeObject<ScriptedStream>("IPPPPP", plansItself);
        framework->stream->info->remove(MediaKey::kVideoCodecID);
        const auto stream = makeStream();
        // Without a codec both streams still open; the lack of an index shows only once a frame is
        // asked for.
        EXPECT_EQ(stream->open(request.get()), Result::Ok);
        EXPECT_EQ(imageOf(*stream) != nullptr, plansItself);
    }
}

TEST_F(AccessStream, MayBeOpenedTwiceAndReconfiguredWhileItDecodes)
{
    MediaAttr::setVideoPixelFormat(request, PixelFormat::Uyvy);
    const auto stream = makeStream();
    // Opens a second stream while this thread opens the first, both from the same request and the
    // same services.
    std::jthread otherOpener([&] { EXPECT_EQ(makeStream()->open(request.get()), Result::Ok); });
    ASSERT_EQ(stream->open(request.get()), Result::Ok);

    const auto plain = createMediaAttributes();
    stream->reconfigure(plain.get());
    // Declared after the stream and the attributes, so it is joined before they go, even if an
    // assertion below leaves the test early.
    std::jthread host([&] {
        for (int i = 0; i < 200; ++i)
            stream->reconfigure(plain.get());
    });
    for (int64_t i = 0; i < 400; ++i) {
        const int64_t number = scriptedNumberOf(decodeFrames(*stream, {i % 14}).at(0).get());
        // A frame may be lost to a reconfiguration, which makes it obsolete anyway.
        ASSERT_TRUE(number == i % 14 || number == kNoFrame) << number;
    }
    // With no reconfiguration left to run, frame 12 has no excuse to be lost, so the last check
    // allows no kNoFrame.
    host.join();
    EXPECT_EQ(scriptedNumberOf(decodeFrames(*stream, {12}).at(0).get()), 12);
}

} // namespace
} // namespace Tollerwyn::Video
