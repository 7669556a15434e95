/*
 * Runs the ProRes decoder against a scripted codec that stands in the host's class registry under
 * the name the decoder looks up. The rig opens a decoder for a 64 x 32 format, sends samples whose
 * first byte dictates the codec's answer, and fetches pictures. The fixture keeps its own
 * reference to the codec, so a test can set its readiness before opening and count its end() calls
 * afterwards. A codec has to be offered before the open that is meant to find it.
 */
#include "engine/source/codecs/prores/prores_framework.h"

#include "host/context.h"
#include "morvelt/prores_codec.h"
#include "tests/support/decoder_rig.h"
#include "tests/support/log_journal.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Tollerwyn::Video {
namespace {

using namespace Test;

/// Asks for wide rows, and answers a sample's first byte.
struct ScriptedCodec final : Implements<IHostProResCodec> {
    // V210 packs 48 pixels into 128 bytes, so 64 pixels need just 256. An answer of 1024 therefore
    // shows up in the frame only if the decoder asked the codec.
    int32_t rowBytes(uint32_t, PixelFormat, uint32_t) override { return 1024; }
    int32_t initialize(uint32_t, uint32_t) override { return readiness; }
    int32_t decode(const uint8_t* source, uint32_t, IVideoFrame*, uint32_t, uint32_t) override
    {
        // Checked before the plain answer, so the byte 0xFF cannot also be used as a return value.
        if (source[0] == kThrows)
            throw std::runtime_error("the codec's tables are damaged");
        return source[0];
    }

    static constexpr uint8_t kThrows = 0xFF;
    void end() override { ++ends; }

    int32_t readiness = 0;
    int ends = 0;
};

struct ProResDecoder : testing::Test {
    // The registered lambda hands out this same object at each creation, not a fresh one.
    void offer(IPtr<IUnknown> instance)
    {
        host->classes().add("MorveltPrivate", "AppleProResCodec", [instance] { return instance; });
    }
    // gtest calls this while the fixture's members are still alive, so the rig's destructor cannot
    // hide an instance that is still held. Tests that open a decoder reset it before they return.
    void TearDown() override { EXPECT_EQ(host->classes().liveInstances(), 0); }

    IPtr<ScriptedCodec> codec = makeObject<ScriptedCodec>();
    IPtr<Host::Context> host = makeObject<Host::Context>(Host::Context::Options{.addClasses = [](auto&) {}});
    // Takes the host in its initializer, so it has to stay declared after it.
    DecoderRig rig{createProResFrameworkFactory(), host->asUnknown()};
    IPtr<IMediaAttributes> format = makeVideoFormat(CodecType::ProRes, CodecId::ProRes422, {64, 32});
};

TEST_F(ProResDecoder, IsRefusedByAHostWithoutTheCodec)
{
    EXPECT_FALSE(rig.open(format));
    offer(createMediaAttributes());
    EXPECT_FALSE(rig.open(format)) << "a class of that name, but with another interface";
}

TEST_F(ProResDecoder, GivesBackACodecThatIsNotReady)
{
    // For initialize, 0 means ready and 1 is a refusal. The codec still gets its end() call after
    // that refusal.
    codec->readiness = 1;
    offer(codec);
    EXPECT_FALSE(rig.open(format));
    EXPECT_EQ(codec->ends, 1);
}

TEST_F(ProResDecoder, FollowsTheCodecsAnswers)
{
    offer(codec);
    ASSERT_TRUE(rig.open(format));
    // decode counts the other way round from initialize: 0 is the failure and 1 the success.
    EXPECT_EQ(rig.send(std::vector<uint8_t>{0}), DecoderStatus::Failed);
    EXPECT_EQ(rig.send(std::vector<uint8_t>{1}), DecoderStatus::Ok);
    EXPECT_EQ(rig.decoder->control(DecoderControl::Reset), DecoderStatus::Unsupported);
    const auto image = getSampleMemoryBuffer(rig.fetch().get());
    // Two samples went in but one picture comes out, as the failed one leaves nothing behind.
    EXPECT_EQ(rig.fetch(), nullptr);
    const FrameLock lock(image);
    ASSERT_TRUE(lock);
    EXPECT_EQ(image->pixelFormat(), PixelFormat::V210);
    EXPECT_GE(image->rowBytes(0), 1024U);
    rig.decoder.reset();
    EXPECT_EQ(codec->ends, 1);
}

// A decoder of the module that throws answers a failure, and the log says why.
TEST_F(ProResDecoder, LogsWhatItsCodecThrowsOnceAndThenAtEachTenfold)
{
    const JournalInstalled installed(LogLevel::Error);
    offer(codec);
    ASSERT_TRUE(rig.open(format));
    // Failures 1 and 10 are logged, at times 0 and 9; the eight between them answer Failed without
    // a line.
    for (int64_t time = 0; time < 10; ++time)
        ASSERT_EQ(rig.send(std::vector<uint8_t>{ScriptedCodec::kThrows}, time), DecoderStatus::Failed);
    EXPECT_EQ(installed.journal->lines(),
              (std::vector<std::string>{
                  "A decoder dropped the sample of time 0: the codec's tables are damaged",
                  "A decoder dropped the sample of time 9: the codec's tables are damaged (10 failures here so far)"}));
    EXPECT_EQ(rig.send(std::vector<uint8_t>{1}), DecoderStatus::Ok) << "the decoder goes on";
    rig.decoder.reset();
    EXPECT_EQ(codec->ends, 1);
}

} // namespace
} // namespace Tollerwyn::Video
