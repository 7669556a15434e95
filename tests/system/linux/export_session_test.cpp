// The export service of the built library, with scripted sources.

#include "host/export/export_job.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"
#include "tests/system/linux/exported_file.h"
#include "tests/system/linux/wrapped_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Tollerwyn::Test {
namespace {

using namespace Video;
using Host::ExportJob;
using Host::ExportReport;
using Call = WrappedEncoder::Call;

// Runs export jobs whose pictures and sound are made in code, and checks the reports, the calls
// that the sources saw and the written file. `makeJob` joins new sources to a new `ExportJob`, a
// test then changes the job's fields or installs a `WrappedEncoder`, and `runJob` starts the
// export and polls it to its end. The sources keep their position and record their calls, so a
// test that runs several jobs has to call `makeJob` before each.
constexpr ExportReport kFinished{ExportState::Finished, 0};

constexpr ExportReport failure(ExportError error)
{
    return {ExportState::Error, static_cast<uint32_t>(error)};
}

/// Paints each frame's number as a NumberedClip shows it.
struct NumberedPictures final : Implements<IExportVideoSource> {
    void prepare(const MediaTimeRange*, const ExportVideoDescription* given) override { description = *given; }

    bool read(const MediaTime* time, ITextureSample* target) override
    {
        // Times count in 1/30000 s and a frame lasts 1001 of them, so 30030 is frame 30. This
        // needs the description that `prepare` has kept.
        const int64_t number = time->value / description.frameRate.denominator;
        TexturePlane planes[2];
        IPlaneImage* image = target->lockTexture();
        EXPECT_EQ(image->lockPlanes(planes, 2, true), Result::Ok);
        for (int y = 0; y < planes[0].height; ++y) {
            // Sixteen upright bars, the lowest bit at the left, each 8 pixels wide at a width of
            // 128. Frame 30 is 11110 in binary: bar 0 is dark and bars 1 to 4 are bright.
            for (int x = 0; x < planes[0].width; ++x)
                planes[0].data[y * planes[0].rowBytes + x] = (number >> (16 * x / planes[0].width)) & 1 ? 235 : 16;
        }
        std::fill_n(planes[1].data, planes[1].rowBytes * planes[1].height, 128);
        image->unlockPlanes();
        target->unlockTexture();
        ++reads;
        return true;
    }

    void finish(const MediaTime* end) override { finishes.push_back(end->value); }

    ExportVideoDescription description;
    std::atomic<int> reads{0};
    // The end given to each call, so the size tells how often the source was finished.
    std::vector<int64_t> finishes;
};

/// 1000 Hz on the first channel, 2000 Hz on the second.
struct Tones final : Implements<IExportAudioSource> {
    void prepare(const MediaTimeRange* range, const ExportAudioDescription* given, IUnknown*) override
    {
        format = *given;
        // In sample frames: 60060 * 48000 / 30000 = 96096 for the job of `makeJob`. Multiplying
        // first keeps the loss to less than one sample.
        length = (range->end - range->start) * format.sampleRate / range->scale;
    }

    int32_t read(uint32_t maxFrames, ISegmentList* buffer) override
    {
        const MemoryBlock* block = nullptr;
        uint32_t count = 0;
        buffer->getSegments(&block, &count);
        EXPECT_EQ(block->size, maxFrames * format.bytesPerFrame);
        const auto frames = static_cast<int32_t>(std::min<int64_t>(maxFrames, length - position));
        uint8_t* out = block->data;
        for (const int64_t end = position + frames; position < end; ++position) {
            for (uint32_t channel = 1; channel <= format.channels; ++channel) {
                // The phase comes from the position in the whole sound, so blocks join without a
                // jump that could add zero crossings.
                const double turns = 1000.0 * channel * static_cast<double>(position) / format.sampleRate;
                const auto sample = static_cast<int32_t>(1e9 * std::sin(2 * std::numbers::pi * turns));
                // Writes the top bytes of the 32-bit sample, lowest first: 16 bits take the shifts
                // 16 and 24, and 24 bits take 8, 16 and 24.
                for (uint32_t shift = 32 - format.bitsPerSample; shift < 32; shift += 8)
                    *out++ = static_cast<uint8_t>(sample >> shift);
            }
        }
        return frames == 1024 ? frames + overclaim : frames;
    }

    void finish(const MediaTime*) override { ++finishes; }

    ExportAudioDescription format;
    int64_t length = 0;
    int64_t position = 0;
    // Added to the count that `read` returns for a block of 1024, so that it claims more than it
    // wrote; a shorter last block is told truly.
    int32_t overclaim = 0;
    int finishes = 0;
};

class ExportSession : public testing::Test {
protected:
    /// Frames 30 to 89 at 30000/1001 with stereo sound, from new sources.
    void makeJob()
    {
        pictures = makeObject<NumberedPictures>();
        tones = makeObject<Tones>();
        // The range counts in 1/30000 s, so it holds 60 frames, or 2.002 s, and does not start at
        // zero.
        job = makeObject<ExportJob>(path, MediaTimeRange{30 * 1001, 90 * 1001, 30000});
        job->setVideo({.profile = VideoExportFormat::Profile::High,
                       .entropy = VideoExportFormat::Entropy::Cabac,
                       .width = 128,
                       .height = 72,
                       .frameRate = {1001, 30000},
                       .bitsPerSecond = 500'000},
                      *pictures);
        job->setAudio({{1, 48000}, 2, 16, 128}, *tones);
    }

    void SetUp() override { makeJob(); }

    ExportReport runJob()
    {
        const Host::Export running(application, job->asUnknown());
        ExportReport report;
        EXPECT_TRUE(waitUntil([&] {
            // Keeps the last report in `before`, so that progress can be checked never to fall. If
            // the wait runs out, the expectation fails and the last report is still returned.
            const ExportReport before = std::exchange(report, running.report());
            if (report.state == ExportState::Progress) {
                EXPECT_GE(report.value, before.value);
                EXPECT_LE(report.value, 100U);
            }
            return report.hasEnded();
        }));
        return report;
    }

    const Host::Application application;
    const TemporaryDirectory folder;
    // The colon, the spaces and the characters outside ASCII test that the name reaches the file
    // system unchanged.
    const std::filesystem::path path = folder / "pipe: Größe 🎬.mp4";
    IPtr<NumberedPictures> pictures;
    IPtr<Tones> tones;
    IPtr<ExportJob> job;
};

TEST_F(ExportSession, WritesEveryFrameOfTheRangeAtItsTime)
{
    const auto encoder = Platform::makeComObject<WrappedEncoder>(false, WrappedEncoder::Fault{});
    const LocalTransform installed = encoder->install();
    ASSERT_EQ(runJob(), kFinished);

    EXPECT_EQ(frameNumbersOf(path), numbersFrom(30, 60));
    EXPECT_EQ(probe(path, "v", "stream=codec_name,width,height,r_frame_rate,start_time,duration"),
              "h264,128,72,30000/1001,0.000000,2.002000");
    // With B-frames, pictures are stored in another order than they are shown, which puts their
    // times to the test.
    EXPECT_NE(probe(path, "v", "stream=has_b_frames"), "0");
    EXPECT_EQ(pictures->description.row, PixelRow::Nv12);
    EXPECT_EQ(pictures->finishes, std::vector<int64_t>{90 * 1001});
    EXPECT_EQ(tones->finishes, 1);
    // In units of 100 ns from the start of the range, each worked out from the frame's index so
    // that rounding does not add up: frame 1 is at 333666, and frame 3 at 1001000, not 1000998.
    for (size_t frame = 0; frame < 60; ++frame)
        EXPECT_EQ(encoder->inputTimes.at(frame), LONGLONG(frame * 1001 * 10'000'000 / 30000));
}

TEST_F(ExportSession, TheEncoderFollowsTheFormat)
{
    using Format = VideoExportFormat;
    // Baseline has no CABAC, so asking for it there has to give `cabac=0`. With a `gopSize` of 0
    // the export settles on 30 here. The spaces around each option keep " keyint=7 " from matching
    // 70.
    const struct {
        Format::Profile profile;
        Format::Entropy entropy;
        uint16_t gopSize;
        const char* profileName;
        std::vector<const char*> options; ///< As the encoder notes them in the stream.
    } cases[] = {
        {Format::Profile::Baseline, Format::Entropy::Cabac, 0, "Constrained Baseline", {" cabac=0 ", " keyint=30 "}},
        {Format::Profile::Main, Format::Entropy::Cavlc, 7, "Main", {" cabac=0 ", " keyint=7 "}},
        {Format::Profile::High, Format::Entropy::Cabac, 0, "High", {" cabac=1 ", " rc=abr ", " bitrate=500 "}},
    };
    for (const auto& [profile, entropy, gopSize, profileName, options] : cases) {
        makeJob();
        job->audio = {};
        job->videoFormat.profile = profile;
        job->videoFormat.entropy = entropy;
        job->videoFormat.gopSize = gopSize;
        ASSERT_EQ(runJob(), kFinished);
        EXPECT_EQ(probe(path, "v", "stream=profile"), profileName);
        for (const char* option : options)
            EXPECT_NE(readText(path).find(option), std::string::npos) << profileName << option;
    }
}

TEST_F(ExportSession, SoundKeepsItsLengthAndPitch)
{
    const AudioExportFormat formats[] = {
        {{1, 44100}, 1, 16, 96}, {{2, 88200}, 2, 16, 128}, {{1, 48000}, 1, 32, 96}, {{1, 48000}, 2, 24, 128}};
    for (const AudioExportFormat& format : formats) {
        const uint32_t rate = format.sampleRate.numerator / format.sampleRate.denominator;
        SCOPED_TRACE(testing::Message() << rate << " Hz, " << format.channels << " x " << format.bitsPerSample);
        makeJob();
        job->video = {};
        job->audioFormat = format;
        // A block of 1024 now claims 6024 frames; length and pitch have to come out right all the
        // same.
        tones->overclaim = 5000;
        ASSERT_EQ(runJob(), kFinished);
        EXPECT_EQ(probe(path, "a", "stream=codec_name,sample_rate,channels"),
                  "aac," + std::to_string(rate) + "," + std::to_string(format.channels));
        EXPECT_NEAR(std::stod(probe(path, "a", "stream=duration")), 2.002, 0.002);
        for (uint32_t channel = 0; channel < format.channels; ++channel)
            EXPECT_NEAR(pitchOf(channelOf(path, channel), rate), 1000 * (channel + 1), 2);
    }
}

TEST_F(ExportSession, BadSettingsNeverStart)
{
    // Each entry spoils one part of a job that is otherwise good, and the job has to be refused
    // before a picture is asked for.
    const std::vector<void (*)(ExportJob&)> faults = {
        [](ExportJob& bad) { bad.containerId = IExportJob::iid; },
        [](ExportJob& bad) { bad.range.end = 0; },
        [](ExportJob& bad) { bad.range.scale = 0; },
        [](ExportJob& bad) { bad.audio = {}, bad.video = {}; },
        [](ExportJob& bad) { bad.audio.source.object = nullptr; },
        [](ExportJob& bad) { bad.audio.format.id = IExportVideoFormat::iid; },
        [](ExportJob& bad) {
            // Starts at 2 and ends at 1.
            bad.video.range = {2, 1, 25};
        },
        [](ExportJob& bad) { bad.video.source.object = bad.audio.source.object; },
        [](ExportJob& bad) { bad.video.format.object = bad.audio.source.object; },
        [](ExportJob& bad) { bad.videoFormat.frameRate.numerator = 0; },
        [](ExportJob& bad) { bad.videoFormat.frameRate.denominator = 0; },
        [](ExportJob& bad) { bad.audioFormat.sampleRate.denominator = 0; },
        [](ExportJob& bad) {
            // Half a sample a second, which is 0 as a whole number.
            bad.audioFormat.sampleRate = {2, 1};
        },
        [](ExportJob& bad) { bad.audioFormat.channels = 0; },
    };
    for (size_t index = 0; index < faults.size(); ++index) {
        makeJob();
        faults[index](*job);
        EXPECT_EQ(runJob(), failure(ExportError::NotStarted)) << "case " << index;
        EXPECT_EQ(pictures->reads, 0);
    }
    // No job at all, and an object that is not one. Even then there is a status to cancel, and
    // cancelling replaces the error.
    for (IUnknown* noJob : {static_cast<IUnknown*>(nullptr), tones->asUnknown()}) {
        const Host::Export refused(application, noJob);
        EXPECT_EQ(refused.report(), failure(ExportError::NotStarted));
        refused.status().cancelExport();
        EXPECT_EQ(refused.report(), failure(ExportError::Cancelled));
    }
}

TEST_F(ExportSession, AFullDiskIsReportedAsSuch)
{
    // Every write to /dev/full fails for want of space.
    std::filesystem::create_symlink("/dev/full", path);
    EXPECT_EQ(runJob(), failure(ExportError::DiskFull));
    EXPECT_EQ(pictures->finishes.size(), 1U);
}

TEST_F(ExportSession, AnEmptyRangeEnds)
{
    // Unlike an end before the start, an empty range is not refused as `NotStarted`; the export
    // fails later, with nothing to write.
    job->range.end = job->range.start;
    EXPECT_EQ(runJob(), failure(ExportError::WriteFailed));
}

TEST_F(ExportSession, OnlyAnEncoderThatGivesUpEveryFrameFinishes)
{
    constexpr ExportReport kFailed = failure(ExportError::WriteFailed);
    // The last number of a fault can decide the outcome: `E_FAIL` from `Output` fails the export,
    // but with a 2 at the end it is got over. A missing output status, `E_NOTIMPL`, is no failure
    // either.
    const struct {
        const char* name;
        bool isHardware;
        WrappedEncoder::Fault fault;
        ExportReport outcome;
    } cases[] = {
        {"refuses the type", false, {Call::SetInputType}, failure(ExportError::NoVideoEncoder)},
        {"cannot begin", false, {Call::BeginStreaming}, kFailed},
        {"has no status", false, {Call::InputStatus, E_FAIL, 40}, kFailed},
        {"cannot tell its output", false, {Call::OutputStatus, E_NOTIMPL}, kFinished},
        {"refuses a frame", false, {Call::Input, E_FAIL, 40}, kFailed},
        {"is surprised", false, {Call::Output, E_UNEXPECTED, 3}, kFailed},
        {"fails for ever", false, {Call::Output, E_FAIL, 3}, kFailed},
        {"changes for ever", false, {Call::Output, MF_E_TRANSFORM_STREAM_CHANGE, 3}, kFailed},
        {"cannot drain", false, {Call::Drain}, kFailed},
        {"fails while it drains", false, {Call::DrainOutput}, kFailed},
        {"stumbles", false, {Call::Output, E_FAIL, 3, 2}, kFinished},
        {"changes its type", false, {Call::Output, MF_E_TRANSFORM_STREAM_CHANGE, 0, 1}, kFinished},
        {"holds frames back", true, {}, kFinished},
        {"is slow", true, {Call::Event, MF_E_NO_EVENTS_AVAILABLE, 70, 3}, kFinished},
        {"falls silent", true, {Call::Event, MF_E_NO_EVENTS_AVAILABLE, 70}, kFailed},
        {"loses its events", true, {Call::Event, E_FAIL, 70}, kFailed},
        {"is surprised while it drains", true, {Call::DrainOutput, E_UNEXPECTED}, kFailed},
    };
    for (const auto& [name, isHardware, fault, outcome] : cases) {
        SCOPED_TRACE(name);
        makeJob();
        const auto encoder = Platform::makeComObject<WrappedEncoder>(isHardware, fault);
        const LocalTransform installed = encoder->install();
        EXPECT_EQ(runJob(), outcome);
        // However the export ends, the encoder has to be shut down and each source finished once,
        // even where the encoder refused its type.
        EXPECT_TRUE(encoder->isShutDown);
        EXPECT_EQ(pictures->finishes.size(), 1U);
        EXPECT_EQ(tones->finishes, 1);
        if (outcome == kFinished) {
            EXPECT_EQ(frameNumbersOf(path), numbersFrom(30, 60));
        }
    }
}

TEST_F(ExportSession, HardwareIsPassedOverWhenRuledOutOrNotAsynchronous)
{
    // The encoder is either ruled out by the job's choice or stripped of the attributes that mark
    // it as asynchronous. In the first case it is left alone and so not shut down; in the second
    // it has to be shut down, though it got no frame.
    for (const bool isRuledOut : {true, false}) {
        makeJob();
        const auto encoder = Platform::makeComObject<WrappedEncoder>(true, WrappedEncoder::Fault{});
        const LocalTransform installed = encoder->install();
        if (isRuledOut)
            job->video.encoderChoice = kSoftwareEncoder;
        else
            MFCreateAttributes(encoder->attributes.put(), 0);
        EXPECT_EQ(runJob(), kFinished);
        EXPECT_TRUE(encoder->inputTimes.empty());
        EXPECT_EQ(encoder->isShutDown, !isRuledOut);
    }
}

TEST_F(ExportSession, CancellingStopsItAndFinishesEachSourceOnce)
{
    // Leaves 19970 frames, so that the export is still running when it is cancelled at 1 percent.
    job->range.end = int64_t{1001} * 20000;
    {
        const Host::Export running(application, job->asUnknown());
        ASSERT_TRUE(waitUntil([&] { return running.report().value >= 1; }));
        EXPECT_EQ(running.report().state, ExportState::Progress);
        running.status().cancelExport();
        // There is no wait here: once `cancelExport` returns, the report has to be final and the
        // source finished.
        EXPECT_EQ(running.report(), failure(ExportError::Cancelled));
        EXPECT_EQ(pictures->finishes.size(), 1U);
        query<IExportSession>(&running.status())->close();
    }
    // Neither closing the session nor destroying the export may finish the sources again.
    EXPECT_EQ(pictures->finishes.size(), 1U);
    EXPECT_EQ(tones->finishes, 1);
}

} // namespace
} // namespace Tollerwyn::Test
