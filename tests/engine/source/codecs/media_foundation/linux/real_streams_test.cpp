/*
 * Encodes short clips with ffmpeg and decodes them through a TrackDecoder to see that the right
 * frames come out, in order and at their times. A test opens the rig, starts a run and feeds
 * samples in decode order; finished frames gather in rig.frames, and a drain at the end brings out
 * those still held back. Results are compared with ffmpeg's own pixels or with the number read
 * from a picture's luma. Some tests alter the samples or the configuration record before the
 * decoder gets them.
 */
#include "base/log.h"
#include "core/source/common/memory_buffers.h"
#include "core/source/common/value_objects.h"
#include "engine/source/codecs/converters/avc_config.h"
#include "tests/engine/source/codecs/media_foundation/track_decoder.h"
#include "tests/support/decoder_rig.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>

namespace Tollerwyn::Video {
namespace {

// Three whole groups, so one can be damaged and still have an intact group on either side.
constexpr int kFrames = 36;
// Must equal the -g value in kH264, as the tests take samples 0, 12 and 24 for key frames.
constexpr int kGroup = 12;
// No key frames at scene cuts and a fixed pattern of three B-frames: the groups keep their length
// whatever the picture shows, and decode order differs from display order.
const std::string kH264 = "-c:v libx264 -preset veryfast -g 12 -sc_threshold 0 -bf 3 -b_strategy 0 -b-pyramid normal ";

int numberOf(const IPtr<IMediaSample>& frame)
{
    const auto image = getSampleMemoryBuffer(frame.get());
    // The planes can be read only under the lock, so it is taken before the plane list is made and
    // held until the number is read.
    const FrameLock lock(image);
    const auto luma = Graphics::makeMemPlaneList(*image, Graphics::PlaneAccess::Read)[0];
    return Test::readFrameNumber(luma.width, luma.height, [&](int x, int y) { return *luma.at(x, y); });
}

std::vector<int> takeNumbers(TrackDecoder& rig)
{
    std::vector<int> numbers;
    for (const auto& frame : std::exchange(rig.frames, {}))
        numbers.push_back(numberOf(frame));
    return numbers;
}

std::vector<int> numbers(int first, int end)
{
    std::vector<int> all;
    while (first < end)
        all.push_back(first++);
    return all;
}

std::filesystem::path pyramidClip()
{
    return Tollerwyn::Test::makeClip({.codec = kH264 + "-pix_fmt yuv420p", .frames = kFrames});
}

struct Stream {
    std::string name;
    std::string codec;
    Size size;
    PixelFormat format = PixelFormat::Nv12;
    std::string reference = "nv12";
    int tolerance = 0;
    ColorRange range = ColorRange::Limited; ///< What the frames say, where the file states nothing.
};

struct MediaFoundationStream : testing::TestWithParam<Stream> {};

TEST_P(MediaFoundationStream, EveryFrameEqualsFfmpegsAndKeepsItsTime)
{
    const Stream& stream = GetParam();
    const int count = stream.size.height > 1000 ? kGroup : kFrames;
    const auto clip = Tollerwyn::Test::makeClip({.name = "numbered.mov",
                                                 .codec = stream.codec,
                                                 .width = stream.size.width,
                                                 .height = stream.size.height,
                                                 .frames = count});
    TrackDecoder rig(clip);
    ASSERT_TRUE(rig.open());
    EXPECT_EQ(MediaAttr::getVideoPixelFormat(adopt(rig.decoder->getMediaInfo())), stream.format);

    rig.startRun();
    // Samples arrive in decode order; the set sorts their times into display order, which is the
    // order the frames must come out in.
    std::set<int64_t> times;
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(rig.decode(i, i + 1));
        times.insert(*rig.timesOfSample(i).presentationTime);
        // Both sizes are unsigned, so a surplus of frames wraps round to a huge number and fails
        // here as well.
        EXPECT_LE(times.size() - rig.frames.size(), 10u) << "more frames are held back than a drain can keep";
    }
    ASSERT_TRUE(rig.drain());

    ASSERT_EQ(rig.frames.size(), times.size());
    const ReferenceFrames reference(clip, stream.reference, times.size());
    for (size_t i = 0; const int64_t time : times) {
        IMediaSample* frame = rig.frames[i].get();
        EXPECT_EQ(timesOf(frame).presentationTime, time);
        EXPECT_EQ(getSampleMemoryBuffer(frame)->size(), stream.size);
        EXPECT_EQ(getSampleMemoryBuffer(frame)->colorCodes().range, stream.range);
        const auto isClose = [&](int a, int b) { return std::abs(a - b) <= stream.tolerance; };
        EXPECT_TRUE(stream.tolerance ? std::ranges::equal(pixelsOf(frame), reference[i], isClose)
                                     : pixelsOf(frame) == reference[i])
            << "frame " << i;
        ++i;
    }
}

// Sizes such as 854, 1080 and 180 are not multiples of 16, so H.264 codes a larger picture (864,
// 1088, 192) and the frame has to be cropped. The full-range reference is scaled from full to full
// range, so that ffmpeg leaves the levels alone. The last argument makes Stream::name the test's
// name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    , MediaFoundationStream,
    testing::ValuesIn(std::vector<Stream>{
        {"H264Padded", kH264 + "-pix_fmt yuv420p", {854, 480}},
        {"H264FullHd", kH264 + "-pix_fmt yuv420p", {1920, 1080}},
        {"H264OpenGroups", kH264 + "-pix_fmt yuv420p -x264-params open-gop=1", {320, 176}},
        {"H264FullRange",
         kH264 + "-pix_fmt yuvj420p",
         {320, 180},
         PixelFormat::Nv12,
         "nv12 -vf scale=in_range=pc:out_range=pc",
         0,
         ColorRange::Full},
        {"Mpeg4", "-c:v mpeg4 -q:v 3 -bf 2", {322, 182}},
        {"H263", "-c:v h263 -q:v 3 -tag:v h263", {352, 288}},
        {"MotionJpeg", "-c:v mjpeg -q:v 3 -pix_fmt yuvj422p -tag:v mjpa", {322, 180}, PixelFormat::Yuy2, "yuyv422", 1},
    }),
    [](const auto& instance) { return instance.param.name; });

TEST(MediaFoundationRuns, StartAtKeyFramesAndDeliverWhatWasWantedWhenItWasFed)
{
    TrackDecoder rig(pyramidClip());
    ASSERT_TRUE(rig.open());
    rig.startRun();
    ASSERT_TRUE(rig.decode(0, 5));

    // The first run ends without a drain, so the decoder may still hold frames of it; none of them
    // may turn up in the second run.
    rig.startRun();
    rig.frames.clear();
    // Sample 13 is not a key frame, so the new run refuses it; sample 12 then starts the run.
    EXPECT_EQ(rig.send(kGroup + 1), DecoderStatus::NeedsKeyFrame);
    const SampleTimes key = rig.timesOfSample(kGroup);
    for (int i = kGroup; i < kFrames; ++i) {
        // Turns a presentation time into a frame number: a sample two durations after the key
        // frame gives 12 + 2 = 14, a multiple of 7, and is asked for. The index i cannot stand in
        // for the number, because samples come in decode order.
        const int64_t number =
            kGroup + (*rig.timesOfSample(i).presentationTime - *key.presentationTime) / *key.duration;
        rig.decoder->control(number % 7 == 0 ? DecoderControl::DeliverFrames : DecoderControl::DiscardFrames);
        ASSERT_TRUE(rig.decode(i, i + 1));
    }
    // Discarding is switched on before the drain, yet wanted frames that come out only now must
    // still be delivered: the choice belongs to the moment a sample is fed.
    rig.decoder->control(DecoderControl::DiscardFrames);
    ASSERT_TRUE(rig.drain());
    EXPECT_EQ(takeNumbers(rig), (std::vector{14, 21, 28, 35}));

    rig.decoder->control(DecoderControl::DeliverFrames);
    ASSERT_TRUE(rig.decode(0, kGroup) && rig.drain()) << "input after a drain";
    EXPECT_EQ(takeNumbers(rig), numbers(0, kGroup));
}

TEST(MediaFoundationRuns, ABusyTransformTakesTheSampleOnceItsFramesAreFetched)
{
    TrackDecoder rig(pyramidClip());
    ASSERT_TRUE(rig.open());
    rig.startRun();
    int refusals = 0;
    for (int i = 0; i < kFrames; ++i) {
        // Nothing is collected until the decoder refuses, so its output fills up. The refused
        // sample was not taken and must be sent again after the collect, or its frame would be
        // missing from the list below.
        if (rig.send(i) == DecoderStatus::Busy) {
            ++refusals;
            rig.collect();
            ASSERT_EQ(rig.send(i), DecoderStatus::Ok);
        }
    }
    ASSERT_TRUE(rig.drain());
    EXPECT_GT(refusals, 0);
    EXPECT_EQ(takeNumbers(rig), numbers(0, kFrames));
}

TEST(MediaFoundationRuns, DamagedSamplesCostNoMoreThanTheirGroup)
{
    TrackDecoder rig(pyramidClip());
    ASSERT_TRUE(rig.open());
    rig.startRun();
    for (int i = 0; i < kFrames; ++i) {
        auto sample = rig.track->readSample(i).sample;
        if (i == kGroup + 1 || i == kGroup + 5) {
            const auto buffer = adopt(sample->getBuffer());
            // Leaves the four length bytes and the header byte of the first unit, so that unit is
            // still recognised, while all that follows is overwritten: with 0xFF in sample 13 and
            // 0x00 in sample 17.
            std::ranges::fill(LockedBufferView(buffer.get()).bytes().subspan(5), i == kGroup + 1 ? 0xFF : 0x00);
        }
        ASSERT_EQ(rig.input->processSample(sample.take()), DecoderStatus::Ok);
        ASSERT_EQ(rig.collect(), DecoderStatus::NeedsInput);
    }
    ASSERT_TRUE(rig.drain());
    const std::vector<int> got = takeNumbers(rig);
    // How many frames of the damaged group survive is left open. At least 24 must be there, so
    // that the first twelve and the last twelve below do not overlap or run past the ends.
    ASSERT_GE(got.size(), 2u * kGroup);
    EXPECT_EQ(std::vector(got.begin(), got.begin() + kGroup), numbers(0, kGroup));
    EXPECT_EQ(std::vector(got.end() - kGroup, got.end()), numbers(2 * kGroup, kFrames));
}

TEST(MediaFoundationRuns, FrameMemoryIsReusedAndOutlivesTheDecoder)
{
    IPtr<IMediaSample> last;
    std::set<const uint8_t*> blocks;
    {
        TrackDecoder rig(pyramidClip());
        ASSERT_TRUE(rig.open());
        rig.startRun();
        for (int i = 0; i < 2 * kGroup; ++i) {
            // Only the last sample, i = 23, triggers the drain; the frames it brings out go
            // through the same loop below.
            ASSERT_TRUE(rig.decode(i, i + 1) && (i + 1 < 2 * kGroup || rig.drain()));
            for (const auto& frame : std::exchange(rig.frames, {})) {
                const auto image = getSampleMemoryBuffer(frame.get());
                const FrameLock lock(image);
                blocks.insert(image->readPlane(0).data);
                last = frame;
            }
        }
    }
    // 24 frames pass through and all but the latest are released each round, so at most 12
    // different addresses means that memory comes back into use.
    EXPECT_LE(blocks.size(), 12u);
    EXPECT_EQ(numberOf(last), 2 * kGroup - 1);
}

TEST(MediaFoundationRecords, SlicesMayUseAnyParameterSet)
{
    const auto clipWithSets = [](const std::string& id) {
        return Tollerwyn::Test::makeClip(
            {.codec = "-c:v libx264 -pix_fmt yuv420p -x264-params sps-id=" + id, .frames = 3});
    };
    const auto configOf = [](const TrackDecoder& rig) {
        return parseAvcC(bytesOf(MediaAttr::getVideoAvcCAtom(rig.format))).value();
    };
    const TrackDecoder other(clipWithSets("0"));
    TrackDecoder rig(clipWithSets("1"));
    // The set with id 0 stays first and the one with id 1 goes second, so a decoder that looked at
    // the first entry alone could not decode this clip's slices.
    AvcConfig both = configOf(other);
    both.sequenceParameterSets.push_back(configOf(rig).sequenceParameterSets.at(0));
    both.pictureParameterSets.push_back(configOf(rig).pictureParameterSets.at(0));
    MediaAttr::setVideoAvcCAtom(rig.format, makeObject<DataBlob>(buildAvcC(both)).get());

    ASSERT_TRUE(rig.open());
    rig.startRun();
    ASSERT_TRUE(rig.decode(0, 3) && rig.drain());
    ASSERT_EQ(rig.frames.size(), 3u);
    EXPECT_TRUE(pixelsOf(rig.frames[2].get()) == ReferenceFrames(clipWithSets("1"), "nv12", 3)[2]);
}

/// A sample as slow-motion phone cameras write it: one length that holds a prefix unit, then each of the picture's own
/// units behind a start code.
std::vector<uint8_t> behindOneLength(std::span<const uint8_t> sample)
{
    std::vector<uint8_t> units{0x6E, 0xC0, 0x80, 0x0F};
    ByteReader reader(sample);
    while (!reader.rest().empty()) {
        units.insert(units.end(), std::begin(kStartCode), std::end(kStartCode));
        const ByteReader::Bytes unit = reader.bytes(reader.u32());
        units.insert(units.end(), unit.begin(), unit.end());
    }
    EXPECT_TRUE(reader.ok());
    std::vector<uint8_t> reframed;
    // Writes the total as a big-endian length that does not count its own four bytes: 300 bytes of
    // units give 00 00 01 2C.
    for (const int shift : {24, 16, 8, 0})
        reframed.push_back(static_cast<uint8_t>(units.size() >> shift));
    reframed.insert(reframed.end(), units.begin(), units.end());
    return reframed;
}

TEST(MediaFoundationRecords, UnitsBehindOneLengthDecode)
{
    constexpr int kCount = 8;
    // Without B-frames decode order is display order: the frame at index i belongs to sample i,
    // and one presentation time per sample is enough.
    const auto clip = Tollerwyn::Test::makeClip({.codec = "-c:v libx264 -preset veryfast -bf 0 -g 4 -pix_fmt yuv420p",
                                                 .width = 160,
                                                 .height = 96,
                                                 .frames = kCount});
    TrackDecoder rig(clip);
    ASSERT_TRUE(rig.open());
    rig.startRun();
    for (int i = 0; i < kCount; ++i) {
        const IPtr<IMediaSample> sample = rig.track->readSample(i).sample;
        const std::vector<uint8_t> reframed =
            behindOneLength(LockedBufferView(adopt(sample->getBuffer()).get()).bytes());
        const SampleTimes times = rig.timesOfSample(i);
        ASSERT_EQ(
            rig.input->processSample(
                Tollerwyn::Test::makeCompressedSample(reframed, *times.presentationTime, *times.isKeyFrame).take()),
            DecoderStatus::Ok)
            << i;
        ASSERT_EQ(rig.collect(), DecoderStatus::NeedsInput);
    }
    ASSERT_TRUE(rig.drain());
    ASSERT_EQ(rig.frames.size(), size_t{kCount});
    const ReferenceFrames reference(clip, "nv12", kCount);
    for (int i = 0; i < kCount; ++i)
        EXPECT_TRUE(pixelsOf(rig.frames[i].get()) == reference[i]) << "frame " << i;
}

TEST(MediaFoundationRecords, WhatTheCodecsLogGoesToTheModulesLog)
{
    struct Journal final : Implements<ILogTarget> {
        bool attach(ILogSink* attached) override
        {
            sink = attached;
            return true;
        }
        bool detach(ILogSink*) override { return true; }
        void log(LogLevel, const SourceLocation*, const LogMessage* message) override
        {
            const std::lock_guard lock(mutex);
            lines += message->text;
        }

        ILogSink* sink = nullptr;
        std::mutex mutex;
        std::string lines;
    };
    const auto journal = makeObject<Journal>();
    LogSink::setLogger(journal);
    journal->sink->setMinLevel(LogLevel::Trace);
    testing::internal::CaptureStderr();
    {
        TrackDecoder rig(pyramidClip());
        ASSERT_TRUE(rig.open());
        rig.startRun();
        const IPtr<IMediaSample> sample = rig.track->readSample(0).sample;
        const ByteReader::Bytes bytes = LockedBufferView(adopt(sample->getBuffer()).get()).bytes();
        std::vector<uint8_t> damaged(bytes.begin(), bytes.end());
        // The first half stays intact; beyond it every seventh byte is sure to change, as XOR with
        // a nonzero value cannot give the same byte back.
        for (size_t at = damaged.size() / 2; at < damaged.size(); at += 7)
            damaged[at] ^= 0x5A;
        rig.input->processSample(Tollerwyn::Test::makeCompressedSample(damaged).take());
        rig.drain();
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    // The logger is shared by the whole process, so it is taken out before the checks and later
    // tests do not write to this journal.
    LogSink::setLogger(nullptr);
    EXPECT_EQ(printed, "");
    EXPECT_NE(journal->lines.find("[h264 @ "), std::string::npos) << journal->lines;
}

} // namespace
} // namespace Tollerwyn::Video
