/*
 * Has ffmpeg make short clips, reads them through the host, and compares the result with a decode
 * of the same clip or with the number drawn in each picture. The first test drives the library in
 * this process; the others run the host program and judge its exit code, its text and the files it
 * writes. The picture tests share numbersShown, which turns a list of frames into stills and the
 * stills back into numbers, to be compared place by place.
 */
#include "host/media_file.h"
#include "tests/support/clips.h"
#include "tests/support/host_program.h"
#include "tests/support/mp4_builder.h"
#include "tests/system/sound_checks.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <regex>

// The built library with the Linux host's own reader and decoder.

namespace Tollerwyn::Test {
namespace {

using namespace Video;

const std::string kPicture = "-f lavfi -i testsrc2=s=64x48:r=25:d=1 ";

TEST(HostPlugIns, AacEqualsFfmpegsDecodeToItsVeryEnd)
{
    const Host::Application application;
    for (const char* name : {"aac.mkv", "aac.avi"}) {
        SCOPED_TRACE(name);
        // Noise substitution is off because a decoder fills such bands with random noise of its
        // own, and two decodes would not agree.
        const auto path = makeClip(name, kPicture + tones(2) + "-c:v mpeg2video -c:a aac -aac_pns 0");
        const Host::MediaFile file(application, path);
        const auto factory = query<IAudioSampleSourceFactory>(adopt(file.info().getAudioStream(0)));
        ASSERT_TRUE(factory);
        const auto source = adopt(factory->createSampleSource(false));
        const std::vector<float> whole = decode(path);
        expectNear(readRest(*source, 2), whole, 1e-4F);
        for (const int64_t wanted : {40000, 0, 30001}) {
            // The comparison follows the place where the source settled, not the one asked for. An
            // AAC block overlaps the one before it, so the first 1024 frames after a move may lack
            // their other half and are left out on both sides. Settled at 40000, the source is
            // compared from frame 41024, which is value 82048 of the interleaved stereo.
            const int64_t settled = source->setPosition(wanted) + 1024;
            const std::vector<float> rest = readRest(*source, 2);
            ASSERT_GT(rest.size(), 2048u);
            expectNear(std::span(rest).subspan(2048), std::span(whole).subspan(2 * settled), 1e-4F);
        }
    }
}

TEST(HostPlugIns, PcmIsExactAndKeepsItsPlaceAgainstThePicture)
{
    // At 48000 Hz, 0.7 s is frame 33600. Sound that starts 0.5 s after the picture has then played
    // for 0.2 s, to frame 9600; where the picture is 0.2 s late, the sound is 0.9 s in, at frame
    // 43200. -itsoffset shifts the input that follows it.
    const struct {
        const char* name;
        std::string inputs;
        const char* coding;
        int firstFrame; ///< Of the sound, that is heard 0.7 s after the first picture.
    } cases[] = {
        {"a.mxf", kPicture + tones(2), "pcm_s24le", 33600},
        {"a.avi", kPicture + tones(2), "pcm_u8", 33600},
        {"late.mkv", kPicture + "-itsoffset 0.5 " + tones(2), "pcm_s16be", 9600},
        {"early.mkv", "-itsoffset 0.2 " + kPicture + tones(2), "pcm_f32le", 43200},
    };
    const TemporaryDirectory folder;
    for (const auto& [name, inputs, coding, firstFrame] : cases) {
        SCOPED_TRACE(name);
        // Passthrough keeps the pictures' own times; ffmpeg could otherwise repeat pictures to
        // fill a late start.
        const auto path = makeClip(name, inputs + "-vsync passthrough -c:v mpeg2video -c:a " + coding);
        const CommandResult result =
            runHost("audio " + shellWord(path) + " --from 0.7 --out " + shellWord(folder / "out.wav"));
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const std::vector<float> whole = decode(path);
        expectNear(decode(folder / "out.wav"), std::span(whole).subspan(2 * firstFrame), 0);
    }
}

/// The numbers that `still` shows in the frames of a file made as the NumberedClip, one for each that is asked for.
std::vector<int> numbersShown(const std::filesystem::path& file, const NumberedClip& clip,
                              const std::vector<int64_t>& frames, const std::filesystem::path& out)
{
    std::string list;
    for (const int64_t frame : frames)
        list += (list.empty() ? "" : ",") + std::to_string(frame);
    const CommandResult result = runHost("still " + shellWord(file) + " --frame " + list + " --out " + shellWord(out));
    // An ASSERT needs a function that returns void, so a failed run goes on; the callers notice
    // missing pictures when they compare the lists.
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    const size_t pictureSize = static_cast<size_t>(clip.width) * clip.height;
    // ffmpeg reads the stills in the order of their numbers and writes one grey byte for a pixel,
    // with nothing between pictures. At 320x180 a picture has 57600 bytes, so the fourth begins at
    // byte 172800. Stills left in the folder by an earlier list would be read too.
    const std::string greys =
        outputOf("ffmpeg -v error -i " + shellWord(out / "%04d.png") + " -f rawvideo -pix_fmt gray -");
    std::vector<int> numbers;
    for (size_t index = 0; index < greys.size() / pictureSize; ++index) {
        numbers.push_back(readFrameNumber(clip.width, clip.height, [&](int x, int y) {
            return static_cast<uint8_t>(greys[index * pictureSize + static_cast<size_t>(y) * clip.width + x]);
        }));
    }
    return numbers;
}

TEST(HostPlugIns, EveryFrameIsTheRightOneForwardsBackwardsAndShuffled)
{
    // With B-frames the order of decoding differs from that of showing, and with a key frame at
    // least every 8 frames the 20 span several groups.
    const std::string hevc = "-c:v libx265 -preset ultrafast -pix_fmt yuv420p -x265-params "
                             "log-level=0:keyint=8:bframes=3:repeat-headers=1 -tag:v hvc1";
    const std::string dnxhd = "-c:v dnxhd -b:v 60M -pix_fmt yuv422p";
    const NumberedClip clips[] = {
        {.name = "numbered.mp4", .codec = hevc, .frames = 20},
        {.name = "numbered.mov", .codec = dnxhd, .width = 1280, .height = 720, .frames = 6},
        {.name = "numbered.mxf", .codec = dnxhd, .width = 1280, .height = 720, .frames = 6},
        {.name = "numbered.mkv",
         .codec = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -x264-params keyint=8:bframes=3:open-gop=1",
         .frames = 20},
    };
    const TemporaryDirectory folder;
    for (const NumberedClip& clip : clips) {
        SCOPED_TRACE(clip.name);
        std::vector<int64_t> frames(clip.frames);
        std::iota(frames.begin(), frames.end(), 0);
        std::vector<int64_t> shuffled = frames;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
        frames.insert(frames.end(), frames.rbegin(), frames.rend());
        frames.insert(frames.end(), shuffled.begin(), shuffled.end());
        // Each clip gets a folder named after its extension, numbered.mp4 giving mp4. In a shared
        // one, stills of a longer clip would be read after those of a shorter.
        const auto out = folder / std::filesystem::path(clip.name).extension().string().substr(1);
        const std::vector<int> numbers = numbersShown(makeClip(clip), clip, frames, out);
        ASSERT_EQ(numbers.size(), frames.size());
        for (size_t index = 0; index < frames.size(); ++index)
            EXPECT_EQ(numbers[index], frames[index]) << "picture " << index;
    }
}

TEST(HostPlugIns, TheListedFormatsShowEveryFrameAndPlayToTheirEnd)
{
    // Ends with -vtag so that each AVI case can add its value: one kind of stream under five
    // names.
    const std::string mpeg4 = "-c:v mpeg4 -q:v 3 -bf 2 -g 8 -vtag ";
    const std::string mpeg2 = "-c:v mpeg2video -q:v 3 -bf 2 -g 8 ";
    const struct {
        NumberedClip clip;
        std::string coding; ///< As `info` names it.
    } cases[] = {
        // Its parameter sets only in its 'hvcC' record, as ffmpeg writes it.
        {{.name = "hvcc.mp4",
          .codec = "-c:v libx265 -preset ultrafast -pix_fmt yuv420p -x265-params log-level=0:keyint=8:bframes=3 "
                   "-tag:v hvc1"},
         "HEVC"},
        {{.name = "fmp4.avi", .codec = mpeg4 + "FMP4"}, "MPEG-4 Video"},
        {{.name = "xvid.avi", .codec = mpeg4 + "XVID"}, "MPEG-4 Video"},
        {{.name = "divx.avi", .codec = mpeg4 + "DIVX"}, "MPEG-4 Video"},
        {{.name = "dx50.avi", .codec = mpeg4 + "DX50"}, "MPEG-4 Video"},
        {{.name = "mp4v.avi", .codec = mpeg4 + "MP4V"}, "MPEG-4 Video"},
        {{.name = "mpeg2.mov", .codec = mpeg2}, "MPEG2"},
        {{.name = "xdcam.mov", .codec = mpeg2 + "-pix_fmt yuv422p -vtag xd5c"}, "MPEG2 4:2:2"},
        {{.name = "mpeg2.mp4", .codec = mpeg2}, "MPEG2"},
        {{.name = "mpeg1.mp4", .codec = "-c:v mpeg1video -q:v 3 -bf 2 -g 8"}, "MPEG-1"},
    };
    const TemporaryDirectory folder;
    for (const auto& [clip, coding] : cases) {
        SCOPED_TRACE(clip.name);
        const auto path = makeClip(clip);
        const CommandResult info = runHost("info " + shellWord(path));
        // The comma after the coding is part of the text sought, so MPEG2 does not match a line
        // that says MPEG2 4:2:2.
        EXPECT_NE(info.output.find("Video:    " + coding + ", 320x180, 25 frames/s, 50 frames, 2.000 s\n"),
                  std::string::npos)
            << info.output << info.errors;

        std::vector<int64_t> frames(clip.frames);
        std::iota(frames.begin(), frames.end(), 0);
        std::shuffle(frames.begin() + clip.frames / 2, frames.end(), std::mt19937(3));
        const std::vector<int> numbers = numbersShown(path, clip, frames, folder / clip.name);
        ASSERT_EQ(numbers.size(), frames.size());
        for (size_t index = 0; index < frames.size(); ++index)
            EXPECT_EQ(numbers[index], frames[index]) << "picture " << index;

        // The last groups, to the end. In real time a busy machine shows fewer of them, and under the thread checker
        // its cost alone can hold every thread for a few blanks just after the start; that each of them decodes, the
        // stills above show. So only a frame of play beyond the still it starts from.
        const CommandResult play = runHost("play --headless --from 1.6 " + shellWord(path));
        EXPECT_EQ(play.exitCode, 0) << play.errors;
        std::smatch shown;
        // 1.6 s is frame 40 at 25 frames/s, which leaves 10 of the 50. The match must succeed
        // before shown[1] is read.
        ASSERT_TRUE(std::regex_search(play.output, shown, std::regex("Shown (\\d+) of 10 frames\n"))) << play.output;
        EXPECT_GT(std::stoi(shown[1]), 1) << play.output;
    }
}

TEST(HostPlugIns, HevcWithADamagedRecordDecodesFromTheSetsInItsSamples)
{
    const NumberedClip intact{.name = "sets in samples.mp4",
                              .codec = "-c:v libx265 -preset ultrafast -pix_fmt yuv420p -x265-params "
                                       "log-level=0:keyint=8:repeat-headers=1 -tag:v hvc1",
                              .frames = 12};
    const std::vector<uint8_t> bytes = readFile(makeClip(intact));
    std::string file(bytes.begin(), bytes.end());
    // This is the place of the box's four letters, and the record follows them. The fill starts 22
    // bytes into the record, at the count of its arrays; what stays whole before it includes the
    // size of the length fields that divide a sample.
    const size_t record = file.find("hvcC");
    ASSERT_NE(record, std::string::npos);
    // The counts and lengths of its parameter sets.
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(record + 26), 18, '\xFF');
    const TemporaryDirectory folder;
    std::vector<int64_t> frames(intact.frames);
    std::iota(frames.begin(), frames.end(), 0);
    const auto numbers = numbersShown(Mp4::save(folder / "damaged record.mp4", file), intact, frames, folder / "out");
    EXPECT_EQ(numbers, std::vector<int>(frames.begin(), frames.end()));
}

/// ffmpeg's sound-only QuickTime file with its one chunk of PCM cut into samples of 4,800 frames.
std::string inSamplesOfManyFrames(const std::filesystem::path& clip, int frameBytes)
{
    const std::vector<uint8_t> bytes = readFile(clip);
    const std::string file(bytes.begin(), bytes.end());
    // Both are places of a box's four letters, with version and flags 4 bytes on. In stsz the
    // common sample size is at 8 and the number of samples at 12; in stco the number of chunks is
    // at 8 and the first offset at 12.
    const size_t offsets = file.find("stco");
    const size_t sizes = file.find("stsz");
    EXPECT_TRUE(offsets != std::string::npos && sizes != std::string::npos);
    // Reads four bytes, highest first. The first is widened before its shift, since 0x80 or more,
    // moved up by 24, would not fit an int.
    const auto word = [&](size_t at) {
        return int64_t{static_cast<uint8_t>(file[at])} << 24 | static_cast<uint8_t>(file[at + 1]) << 16 |
               static_cast<uint8_t>(file[at + 2]) << 8 | static_cast<uint8_t>(file[at + 3]);
    };
    constexpr int64_t kFrames = 4800;
    // One second is 48000 samples of one frame, which become 10 of 4800. A remainder would be
    // dropped, so the length must be a multiple of 4800.
    const int64_t count = word(sizes + 12) / kFrames;
    EXPECT_EQ(word(sizes + 8), frameBytes) << "ffmpeg writes a sample for each frame";
    // The new tables describe the same bytes. For 16-bit stereo, stsz gives 10 samples of 19200
    // bytes, stts lets each last 4800, and stsc puts all 10 in one chunk. stco keeps the old
    // offset, so the sound must not move within the file.
    return Mp4::replaceBoxes(file, {{"stsz", Mp4::numbers(4, {0, kFrames * frameBytes, count})},
                                    {"stts", Mp4::numbers(4, {0, 1, count, kFrames})},
                                    {"stsc", Mp4::numbers(4, {0, 1, 1, count, 1})},
                                    {"stco", Mp4::numbers(4, {0, 1, word(offsets + 12)})}});
}

TEST(HostPlugIns, PcmInSamplesOfManyFramesIsReadWhole)
{
    const TemporaryDirectory folder;
    const struct {
        const char* coding;
        int frameBytes;
        const char* line;
    } cases[] = {
        {"pcm_s16be", 4, "Audio 0:  PCM, 16-bit integer, 2 channels, 48000 Hz, 1.000 s\n"},
        {"pcm_s16le", 4, "Audio 0:  PCM, 16-bit integer, 2 channels, 48000 Hz, 1.000 s\n"},
        {"pcm_s24be", 6, "Audio 0:  PCM, 24-bit integer, 2 channels, 48000 Hz, 1.000 s\n"},
    };
    for (const auto& [coding, frameBytes, line] : cases) {
        SCOPED_TRACE(coding);
        const auto clip = makeClip(std::string(coding) + ".mov", tones(2) + "-c:a " + coding);
        const auto path = Mp4::save(folder / "many.mov", inSamplesOfManyFrames(clip, frameBytes));
        const CommandResult info = runHost("info " + shellWord(path));
        EXPECT_NE(info.output.find(line), std::string::npos) << info.output;
        const CommandResult audio = runHost("audio " + shellWord(path) + " --out " + shellWord(folder / "out.wav"));
        ASSERT_EQ(audio.exitCode, 0) << audio.errors;
        expectNear(decode(folder / "out.wav"), decode(clip), 0);
    }
}

TEST(HostPlugIns, APlaylistUnderAContainersNameIsNotFollowed)
{
    const TemporaryDirectory folder;
    // The clip lies beside the list, where the list's relative name finds it, so a reader that
    // went by content would succeed.
    writeFile(folder / "other.avi", readFile(makeClip("other.avi", kPicture + "-c:v mpeg2video")));
    outputOf("printf 'ffconcat version 1.0\\nfile other.avi\\n' > " + shellWord(folder / "list.avi"));
    EXPECT_EQ(runHost("info " + shellWord(folder / "other.avi")).exitCode, 0);
    EXPECT_EQ(runHost("info " + shellWord(folder / "list.avi")).exitCode, 1);
}

TEST(HostPlugIns, InfoNamesTheCodingsThatItCannotRead)
{
    // A coding without a decoder is still an answer, so info ends with 0. The AAC line is cut
    // before the length, which need not be 1.000 s: 48000 frames take 47 whole blocks of 1024, or
    // 48128.
    const struct {
        std::filesystem::path clip;
        std::string line;
    } cases[] = {
        {makeClip("vp9.mkv", kPicture + "-c:v libvpx-vp9 -deadline realtime"),
         "Video:    VP9, which this system does not decode\n"},
        {makeClip("opus.mkv", kPicture + tones(2) + "-c:v mpeg2video -c:a libopus"),
         "Audio 0:  Opus, which this system does not decode\n"},
        {makeClip("aac.mkv", kPicture + tones(2) + "-c:v mpeg2video -c:a aac -aac_pns 0"),
         "Audio 0:  AAC decoded to 32-bit float, 2 channels, 48000 Hz, "},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.clip.filename().string());
        const CommandResult result = runHost("info " + shellWord(test.clip));
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_NE(result.output.find(test.line), std::string::npos) << result.output;
    }
}

} // namespace
} // namespace Tollerwyn::Test
