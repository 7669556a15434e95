#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"
#include "tests/support/mp4_builder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

// Files whose edit lists show less of the picture than the track holds, or show it later than the sound, as trims
// and muxers write them: the host must number, show and play the frames that ffmpeg decodes, where ffmpeg puts them.

namespace Tollerwyn::Test {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;

/// H.264 in open groups of 27 with three B-pictures, as long-group cameras make it.
std::filesystem::path openGroups()
{
    return makeClip({.name = "open groups.mp4",
                     .codec = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -x264-params "
                              "open-gop=1:bframes=3:scenecut=0:keyint=27:min-keyint=27:b-pyramid=normal",
                     .frames = 100});
}

/// The numbers in the pictures that ffmpeg decodes.
std::vector<int> numbersByFfmpeg(const std::filesystem::path& path)
{
    const std::string greys = outputOf("ffmpeg -v error -i " + shellWord(path) +
                                       " -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt gray -");
    std::vector<int> numbers;
    for (size_t at = 0; at + kWidth * kHeight <= greys.size(); at += kWidth * kHeight) {
        numbers.push_back(readFrameNumber(
            kWidth, kHeight, [&](int x, int y) { return static_cast<uint8_t>(greys[at + y * kWidth + x]); }));
    }
    return numbers;
}

/// The number in a picture that the host saved.
int numberInPicture(const std::filesystem::path& png, int width = kWidth, int height = kHeight)
{
    const std::string greys = outputOf("ffmpeg -v error -i " + shellWord(png) + " -f rawvideo -pix_fmt gray -");
    if (greys.size() != size_t(width) * height)
        return -2;
    return readFrameNumber(width, height, [&](int x, int y) { return static_cast<uint8_t>(greys[y * width + x]); });
}

/// A clip of 64 frames whose one edit ends a frame before its last picture.
std::filesystem::path shortEdit(const std::filesystem::path& folder)
{
    const auto whole =
        makeClip({.name = "whole.mp4", .codec = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 0", .frames = 64});
    const std::vector<uint8_t> bytes = readFile(whole);
    // 63 frames at 25 a second, in the movie's milliseconds, from media time 0.
    const std::string edits = Mp4::numbers(4, {0, 1, 2520, 0, 0x10000});
    return Mp4::save(folder / "short edit.mp4",
                     Mp4::replaceBoxes(std::string(bytes.begin(), bytes.end()), {{"elst", edits}}));
}

/// A trim of HEVC in open groups whose table of sync samples leaves out its first sample, the intra picture that
/// decoding starts at, as writers do that list only the IDR pictures. The edit begins ten pictures after it; of the
/// pictures before the edit, some lead it and refer to an earlier group.
std::filesystem::path unlistedIntraPicture(const std::filesystem::path& folder)
{
    const auto groups = makeClip({.name = "hevc open groups.mp4",
                                  .codec = "-c:v libx265 -tag:v hvc1 -pix_fmt yuv420p -x265-params "
                                           "log-level=none:keyint=27:min-keyint=27:open-gop=1:scenecut=0",
                                  .frames = 100});
    const auto trim = makeClip("hevc trim.mp4", "-ss 1.5 -i " + shellWord(groups) + " -c copy -t 2");
    const std::vector<uint8_t> bytes = readFile(trim);
    const std::string file(bytes.begin(), bytes.end());
    // The version word and the count, then the sync samples' numbers.
    const size_t table = file.find("stss") + 4;
    const auto word = [&](size_t at) {
        return int64_t{static_cast<uint8_t>(file[at])} << 24 | int64_t{static_cast<uint8_t>(file[at + 1])} << 16 |
               int64_t{static_cast<uint8_t>(file[at + 2])} << 8 | static_cast<uint8_t>(file[at + 3]);
    };
    const int64_t count = word(table + 4);
    EXPECT_EQ(word(table + 8), 1);
    std::string syncSamples = Mp4::numbers(4, {0, count - 1});
    for (int64_t entry = 1; entry < count; ++entry)
        syncSamples += Mp4::numbers(4, {word(table + 8 + 4 * static_cast<size_t>(entry))});
    return Mp4::save(folder / "unlisted intra picture.mp4", Mp4::replaceBoxes(file, {{"stss", syncSamples}}));
}

struct EditedClip {
    std::string name;
    std::filesystem::path path;
    int heldFrames;  ///< Before the first picture, which stands for them: the sound begins that much earlier.
    double from, to; ///< A range to play.
};

TEST(EditedClips, ShowTheFramesThatFfmpegDecodesWhereItPutsThem)
{
    const TemporaryDirectory folder;
    const std::string source = shellWord(openGroups());
    const std::string sound = "-f lavfi -i sine=r=48000:d=6 ";
    const EditedClip clips[] = {
        // A copy from an open group's intra picture keeps the three pictures that lead it, and hides them.
        {"trim", makeClip("trim.mp4", "-ss 1.08 -i " + source + " -c copy -t 2"), 0, 0, 1},
        {"picture a second after its sound",
         makeClip("late.mp4", sound + "-itsoffset 1 -i " + source + " -map 1:v -map 0:a -c:v copy -c:a aac"), 25, 0.4,
         2},
        // Sound throughout, and pictures only in its last 1.6 s: a range from the silent picture to the end.
        {"long empty edit",
         makeClip("empty edit.mp4",
                  sound + "-itsoffset 4.4 -i " + source + " -map 1:v -map 0:a -t 6 -c:v copy -c:a aac"),
         110, 2, 6},
        {"edit shorter than the media", shortEdit(folder.path()), 0, 1, 2.52},
        {"HEVC whose first intra picture is not a listed sync sample", unlistedIntraPicture(folder.path()), 0, 0, 1},
    };
    for (const EditedClip& clip : clips) {
        SCOPED_TRACE(clip.name);
        const std::string file = shellWord(clip.path);
        const std::vector<int> decoded = numbersByFfmpeg(clip.path);
        ASSERT_GT(decoded.size(), 20U);
        const int64_t frames = clip.heldFrames + std::ssize(decoded);

        const CommandResult info = runHost("info --json " + file);
        ASSERT_EQ(info.exitCode, 0) << info.errors;
        const auto video = nlohmann::json::parse(info.output)["video"];
        EXPECT_EQ(video["MediaFrameCount"], frames);
        EXPECT_NEAR(video["MediaDuration"].get<double>(), frames / 25.0, 1e-9);

        // The first frames, where the picture begins, and the last.
        std::vector<int64_t> asked{0, 1, 2, clip.heldFrames, clip.heldFrames + 1, frames - 1};
        std::string list;
        for (const int64_t frame : asked)
            list += (list.empty() ? "" : ",") + std::to_string(frame);
        const auto out = folder / clip.name;
        const CommandResult still = runHost("still " + file + " --frame " + list + " --out " + shellWord(out));
        ASSERT_EQ(still.exitCode, 0) << still.errors;
        for (size_t index = 0; index < asked.size(); ++index) {
            const int64_t shown = std::max<int64_t>(asked[index] - clip.heldFrames, 0);
            EXPECT_EQ(numberInPicture(out / ("000" + std::to_string(index) + ".png")), decoded[shown])
                << "frame " << asked[index];
        }

        // A record of thumbnails is tied to the frames that play, and begins with the first picture.
        const auto record = folder / (clip.name + ".v2cache");
        const CommandResult strip = runHost("thumbnails " + file + " --count 1 --cache " + shellWord(record) +
                                            " --out " + shellWord(folder / (clip.name + ".png")));
        ASSERT_EQ(strip.exitCode, 0) << strip.errors;
        const std::vector<uint8_t> header = readFile(record);
        ASSERT_GT(header.size(), 20U);
        int64_t recorded = 0;
        std::memcpy(&recorded, &header[12], sizeof recorded);
        EXPECT_EQ(recorded, frames);
        EXPECT_EQ(numberInPicture(folder / (clip.name + ".png"), 70, 40), decoded[0]);

        const std::string range = " --from " + std::to_string(clip.from) + " --to " + std::to_string(clip.to);
        const CommandResult play = runHost("play --headless --json " + file + range);
        ASSERT_EQ(play.exitCode, 0) << play.errors;
        const auto report = nlohmann::json::parse(play.output);
        EXPECT_EQ(report["expected"], std::llround((clip.to - clip.from) * 25)) << report;
        EXPECT_GT(report["shown"], 0) << report;

        const CommandResult exported =
            runHost("export " + file + " --from 0 --to 1 --out " + shellWord(folder / (clip.name + ".mp4")));
        EXPECT_EQ(exported.exitCode, 0) << exported.errors;
        if (clip.heldFrames > 0) {
            const CommandResult audio = runHost("audio " + file + " --out " + shellWord(folder / (clip.name + ".wav")));
            EXPECT_EQ(audio.exitCode, 0) << audio.errors;
            EXPECT_NE(audio.output.find(": 6.000 s of sound"), std::string::npos) << audio.output;
        }
    }
}

} // namespace
} // namespace Tollerwyn::Test
