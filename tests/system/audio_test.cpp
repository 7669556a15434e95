#include "host/media_file.h"
#include "tests/support/clips.h"
#include "tests/support/host_program.h"
#include "tests/support/mp4_builder.h"
#include "tests/system/sound_checks.h"

#include <algorithm>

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

/// How many frames later than in `expected` the sound in `actual` begins: where each first rises above a whisper.
int64_t lagOf(std::span<const float> actual, std::span<const float> expected, int channels)
{
    const auto firstHeard = [](std::span<const float> samples) {
        return std::ranges::find_if(samples, [](float sample) { return std::abs(sample) > 0.015F; }) - samples.begin();
    };
    return (firstHeard(actual) - firstHeard(expected)) / channels;
}

/// Those frames of interleaved stereo.
std::vector<float> stereoFrames(std::vector<float> samples, int64_t from, int64_t count)
{
    samples.erase(samples.begin(), samples.begin() + 2 * from);
    samples.resize(2 * count);
    return samples;
}

TEST(AudioCommand, PutsTheSoundOfEveryCodingWhereItsEditListDoes)
{
    namespace Built = Tollerwyn::Test::Mp4;
    const TemporaryDirectory folder;
    const auto textOf = [](const std::filesystem::path& path) {
        const std::vector<uint8_t> bytes = readFile(path);
        return std::string(bytes.begin(), bytes.end());
    };

    // ISO PCM, which ffmpeg does not read: a second of ffmpeg's tones in one chunk, after an empty edit of two thirds
    // of a frame at 25 Hz, and 0.8 s from 0.05 s on.
    const auto isoPcm = [&](const std::string& code, const std::vector<uint8_t>& raw, int bits) {
        const Built::Track track{
            .handler = "soun",
            .entry = Built::soundEntry(code, 0, 2, bits, Built::box("pcmC", Built::numbers(1, {0, 0, 0, 0, 1, bits}))),
            .tables = Built::oneChunk(48000, bits / 4, 1),
            .edits = Built::words("elst", {0, 2, 40, -1, 0x10000, 480, 2400, 0x10000})};
        return Built::save(folder / (code + ".mp4"), Built::file({track}, std::string(raw.begin(), raw.end())));
    };
    const std::vector<uint8_t> shorts = readFile(makeClip("tones.s16le", tones(2) + "-f s16le"));
    const std::vector<uint8_t> floats = readFile(makeClip("tones.f32le", tones(2) + "-f f32le"));
    std::vector<float> shortTones;
    for (size_t at = 0; at + 1 < shorts.size(); at += 2)
        shortTones.push_back(static_cast<int16_t>(shorts[at] | shorts[at + 1] << 8) / 32768.0F);

    // Media whose time scale is not the sample rate: 48,000 to the second, of sound at 44.1 kHz. An empty edit in the
    // movie's milliseconds, then the media from that time in its own units.
    const auto in48kMedia = [&](const std::filesystem::path& path, int64_t length, int64_t from) {
        return Built::save(
            folder / ("48 kHz media " + path.filename().string()),
            Built::replaceBoxes(textOf(path),
                                {{"mdhd", Built::numbers(4, {0, 0, 0, 48000, 48000, 0})},
                                 {"elst", Built::numbers(4, {0, 2, 44, -1, 0x10000, length, from, 0x10000})}}));
    };
    const auto aac44 = makeClip("aac 44.1 kHz.m4a", tones(2) + "-ar 44100 -c:a aac -aac_pns 0");
    const auto sowt44 = makeClip("sowt 44.1 kHz.mov", tones(2) + "-ar 44100 -c:a pcm_s16le");
    const auto late = [](const std::string& name, const std::string& coding) {
        return makeClip(name, "-itsoffset 0.067 " + tones(2) + coding);
    };
    const auto aacLate = late("aac late.mov", "-c:a aac -aac_pns 0");

    const struct {
        std::string coding;
        std::filesystem::path path;
        int rate;
        int64_t silence;          ///< In frames, by the arithmetic of the edit list.
        std::vector<float> sound; ///< What follows the silence; ffmpeg's decode of the file if none.
        float tolerance;
    } cases[] = {
        // ffmpeg's own empty edit of 67 ms; of AAC 45 ms, then 1,022 ms from the start of the priming, which it moves
        // into the gap.
        {"twos", late("twos late.mov", "-c:a pcm_s16be"), 48000, 3216, {}, 0},
        {"sowt", late("sowt late.mov", "-c:a pcm_s16le"), 48000, 3216, {}, 0},
        {"lpcm", late("lpcm late.mov", "-ar 96000 -c:a pcm_s24le"), 96000, 6432, {}, 0},
        {"aac", aacLate, 48000, 2160, stereoFrames(decode(aacLate), 0, 49056), 1e-4F},
        {"ipcm", isoPcm("ipcm", shorts, 16), 48000, 3200, stereoFrames(shortTones, 2400, 38400), 0},
        {"fpcm", isoPcm("fpcm", floats, 32), 48000, 3200, stereoFrames(floatsOf(floats), 2400, 38400), 0},
        // 1,115 units of the media's are 1,024 frames of priming, and 0.1 s is 4,410 frames.
        {"aac in 48 kHz media", in48kMedia(aac44, 1000, 1115), 44100, 1940, stereoFrames(decode(aac44), 0, 44100),
         1e-4F},
        {"sowt in 48 kHz media", in48kMedia(sowt44, 800, 4800), 44100, 1940, stereoFrames(decode(sowt44), 4410, 35280),
         0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.coding);
        std::vector<float> expected(2 * test.silence, 0.F);
        const std::vector<float> sound = test.sound.empty() ? decode(test.path) : test.sound;
        expected.insert(expected.end(), sound.begin(), sound.end());
        // From the start, and from a time inside the sound, which the reader seeks to.
        for (const double seconds : {0.0, 0.5}) {
            const CommandResult result = runHost("audio " + shellWord(test.path) + " --from " +
                                                 std::to_string(seconds) + " --out " + shellWord(folder / "out.wav"));
            ASSERT_EQ(result.exitCode, 0) << result.errors;
            const std::vector<float> written = decode(folder / "out.wav");
            const std::span wanted = std::span(expected).subspan(static_cast<size_t>(seconds * test.rate) * 2);
            const int64_t lag = lagOf(written, wanted, 2);
            EXPECT_EQ(lag, 0) << "from " << seconds << " s, the sound is " << 1000.0 * lag / test.rate << " ms late";
            expectNear(written, wanted, test.tolerance);
        }
    }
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
