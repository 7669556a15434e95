#include "host/media_file.h"
#include "tests/support/clips.h"
#include "tests/support/host_program.h"
#include "tests/support/mp4_builder.h"
#include "tests/system/sound_checks.h"

namespace Tollerwyn::Test {
namespace {

using namespace Video;

TEST(Audio, AacEqualsFfmpegsDecodeFromWhereverItIsRead)
{
    const Host::Application application;
    for (const auto& [channels, delay] : {std::pair{1, 0.0}, {2, 0.0}, {2, 0.5}}) {
        SCOPED_TRACE(testing::Message() << channels << " channels after " << delay << " s");
        const auto path =
            makeClip("aac.m4a", "-itsoffset " + std::to_string(delay) + " " + tones(channels) + "-aac_pns 0");
        const Host::MediaFile file(application, path);
        const auto factory = query<IAudioSampleSourceFactory>(adopt(file.info().getAudioStream(0)));
        ASSERT_TRUE(factory);
        const auto source = adopt(factory->createSampleSource(false));

        // ffmpeg puts the priming of a delayed track into the gap, which it then shortens to whole milliseconds.
        std::vector<float> whole = decode(path);
        const int64_t gap = delay > 0 ? 478 * 48 : 0;
        whole.insert(whole.begin(), gap * channels, 0.F);
        expectNear(readRest(*source, channels), whole, 1e-4F);
        EXPECT_EQ(source->getPosition() * channels, std::ssize(whole));

        for (const int64_t wanted : {40000, 0, 30001}) {
            const int64_t reached = source->setPosition(wanted);
            ASSERT_TRUE(reached <= wanted && reached > wanted - 1024) << reached;
            const size_t unsettled = (std::max<int64_t>(gap - reached, 0) + 1024) * channels;
            const std::vector<float> rest = readRest(*source, channels);
            ASSERT_GT(rest.size(), unsettled);
            expectNear(std::span(rest).subspan(unsettled), std::span(whole).subspan(reached * channels + unsettled),
                       1e-4F);
        }
        expectNear(readRest(*adopt(factory->createSampleSource(false)), channels), whole, 1e-4F);
    }
}

TEST(AudioCommand, WritesEachCodingFromTheExactStart)
{
    const TemporaryDirectory folder;
    const std::string codings[] = {"pcm_s8",    "pcm_s16le", "pcm_s16be",     "pcm_s24be",
                                   "pcm_s32le", "pcm_f32be", "aac -aac_pns 0"};
    for (const std::string& coding : codings) {
        SCOPED_TRACE(coding);
        const auto path = makeClip("sound.mov", tones(2) + "-c:a " + coding);
        const CommandResult result =
            runHost("audio " + shellWord(path) + " --from 0.7 --out " + shellWord(folder / "out.wav"));
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const std::vector<float> whole = decode(path);
        expectNear(decode(folder / "out.wav"), std::span(whole).subspan(2 * 33600, 2 * 14400),
                   coding.starts_with("aac") ? 1e-4F : 0);
    }
}

TEST(AudioCommand, ReadsIsoPcmWhoseSamplesHoldManyFrames)
{
    namespace Built = Tollerwyn::Test::Mp4;
    const TemporaryDirectory folder;
    // One second of 16-bit stereo in ten samples of 4,800 frames, in one chunk.
    const std::vector<uint8_t> raw = readFile(makeClip("tones.s16le", tones(2) + "-f s16le"));
    ASSERT_EQ(raw.size(), 48000U * 4);
    const std::string pcmC = Built::box("pcmC", Built::numbers(1, {0, 0, 0, 0, 1, 16}));
    std::string sizes = Built::numbers(4, {0, 0, 10});
    for (int sample = 0; sample < 10; ++sample)
        sizes += Built::numbers(4, {4800 * 4});
    const Built::Track track{.handler = "soun",
                             .entry = Built::soundEntry("ipcm", 0, 2, 16, pcmC),
                             .tables = Built::box("stsz", sizes) + Built::oneChunk(10, 1, 4800).substr(20)};
    const auto path = Built::save(folder / "iso.mp4", Built::file({track}, std::string(raw.begin(), raw.end())));

    const CommandResult info = runHost("info " + shellWord(path));
    EXPECT_NE(info.output.find("2 channels, 48000 Hz, 1.000 s"), std::string::npos) << info.output;
    const CommandResult result =
        runHost("audio " + shellWord(path) + " --from 0.7 --out " + shellWord(folder / "out.wav"));
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    std::vector<float> expected;
    for (size_t at = 4 * 33600; at < raw.size(); at += 2)
        expected.push_back(static_cast<int16_t>(raw[at] | raw[at + 1] << 8) / 32768.0F);
    expectNear(decode(folder / "out.wav"), expected, 0);
}

TEST(AudioCommand, LeavesNoFileWhenItFails)
{
    const TemporaryDirectory folder;
    const auto whole = makeClip("fast.mov", tones(1) + "-c:a pcm_s16le -movflags +faststart");
    writeFile(folder / "cut.mov", std::span<const uint8_t>(readFile(whole)).first(50000));
    for (const std::string& arguments :
         {shellWord(folder / "cut.mov"), shellWord(whole) + " --stream 1", shellWord(whole) + " --from 1"}) {
        const CommandResult result = runHost("audio " + arguments + " --out " + shellWord(folder / "out.wav"));
        EXPECT_EQ(result.exitCode, 1) << arguments;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    }
}

} // namespace
} // namespace Tollerwyn::Test
