/*
 * Runs the host program's still and play commands as a user would, and judges them by exit code,
 * messages, JSON report and the pictures they leave on disk. The clips carry their frame number in
 * the picture, so a saved PNG is read back through ffmpeg to learn which frame it really holds.
 * Several tests damage a good file byte by byte or cut it short. What they ask is that a command
 * ends in time, names what it could not do and still delivers the rest.
 */
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"
#include "tests/support/player_rig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace Tollerwyn::Test {
namespace {

/// As ffmpeg reads the picture, which must be 320 by 180.
std::string greysOf(const std::filesystem::path& png)
{
    std::string greys = outputOf("ffmpeg -v error -i " + shellWord(png) + " -f rawvideo -pix_fmt gray -");
    EXPECT_EQ(greys.size(), 320U * 180);
    // A failed expectation does not stop the test, so a short answer is padded here to keep the
    // callers' lookups at y * 320 + x within the string.
    greys.resize(320 * 180);
    return greys;
}

// The list is out of order and names 49 twice, as neither may change which picture gets which
// name.
TEST(StillCommand, SavesEachFrameAskedFor)
{
    const TemporaryDirectory folder;
    const std::string clip = shellWord(makeSeekableClip());
    const CommandResult result = runHost("still " + clip + " --frame 30,0,49,49,12 --out " + shellWord(folder / "out"));
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // Names follow the place in the list, not the frame: 0000.png holds frame 30, while 0002.png
    // and 0003.png both hold frame 49.
    int index = 0;
    for (const int frame : {30, 0, 49, 49, 12}) {
        const std::string greys = greysOf(folder / "out" / ("000" + std::to_string(index++) + ".png"));
        EXPECT_EQ(readFrameNumber(320, 180, [&](int x, int y) { return static_cast<uint8_t>(greys[y * 320 + x]); }),
                  frame);
    }

    // Written to the folder itself, so that it does not replace the plain picture of the same
    // frame in "out". The two can then differ only by the time code.
    ASSERT_EQ(runHost("still " + clip + " --frame 30 --timecode --out " + shellWord(folder.path())).exitCode, 0);
    EXPECT_TRUE(greysOf(folder / "0000.png") != greysOf(folder / "out" / "0000.png"));
}

// In the first case frame 5 is asked for twice but named once in the message, while both places
// count as missing: 3 of 5 written, with 0001.png and 0003.png left out. The last case has both
// kinds of failure, and the message gives the undecodable frame before the one beyond the end.
TEST(StillCommand, WritesEveryPictureThatCanBeMadeAndNamesTheOthers)
{
    const TemporaryDirectory folder;
    writeDamagedJpegClip(folder / "damaged.mov", 5);

    const struct {
        std::filesystem::path clip;
        std::string frames;
        std::string says;
        std::vector<std::pair<const char*, int>> pictures; ///< Each picture keeps the name of its place in the list.
    } cases[] = {
        {folder / "damaged.mov",
         "1,5,2,5,49",
         ": frame 5 cannot be decoded; wrote 3 of 5 pictures to ",
         {{"0000.png", 1}, {"0002.png", 2}, {"0004.png", 49}}},
        {makeJpegClip(),
         "0,10,50,99999,50,49",
         ": has no frames 50 and 99999; its last is 49; wrote 3 of 6 pictures to ",
         {{"0000.png", 0}, {"0001.png", 10}, {"0005.png", 49}}},
        {folder / "damaged.mov",
         "60,5",
         ": frame 5 cannot be decoded and has no frame 60; its last is 49; wrote 0 of 2",
         {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.frames);
        // Two cases use the same clip, so each case gets a directory of its own and the count of
        // files below sees only its own pictures.
        const std::filesystem::path out = folder / ("out " + test.frames);
        const CommandResult result =
            runHost("still " + shellWord(test.clip) + " --frame " + test.frames + " --out " + shellWord(out));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.errors.find(test.says), std::string::npos) << result.errors;
        for (const auto& [name, frame] : test.pictures) {
            const std::string greys = greysOf(out / name);
            EXPECT_EQ(readFrameNumber(320, 180, [&](int x, int y) { return static_cast<uint8_t>(greys[y * 320 + x]); }),
                      frame);
        }
        // Where nothing was written the directory may not exist. With an error code the iterator
        // then equals the end instead of throwing, and the count is 0.
        std::error_code none;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out, none), {}), std::ssize(test.pictures));
    }
}

TEST(StillCommand, EndsAtOnceForFramesThatAFileCutShortDoesNotHold)
{
    const TemporaryDirectory folder;
    // Three seconds at 30 a second are frames 0 to 89. With faststart the index comes before the
    // media data, so the cut takes away only samples from the end, while the index still promises
    // all 90.
    const std::vector<uint8_t> whole = readFile(makeClip(
        "cut short.mp4", "-f lavfi -i testsrc2=s=160x120:r=30:d=3 -c:v libx264 -pix_fmt yuv420p -movflags +faststart"));
    writeFile(folder / "cut.mp4", std::span(whole).first(whole.size() * 9 / 10));

    // Many at once, as a loaded machine runs them: each is answered however late its pictures come.
    constexpr int kRuns = 48;
    // Each run goes to the background with its own error file, and adds its exit code to one
    // shared file.
    std::string script;
    for (int run = 0; run < kRuns; ++run) {
        const std::string out = shellWord(folder / std::to_string(run));
        script += hostCommand() + " still " + shellWord(folder / "cut.mp4") + " --frame 0,89 --out " + out + " 2>" +
                  out + ".txt; echo $? >>" + shellWord(folder / "codes.txt") + " &\n";
    }
    // The exit code of "wait" says only that the runs are over. Their own codes are in codes.txt,
    // and each must be 1, as one of the two frames is missing.
    ASSERT_EQ(runShell(script + "wait").exitCode, 0);
    const std::string codes = readText(folder / "codes.txt");
    EXPECT_EQ(std::ranges::count(codes, '1'), kRuns) << codes;
    for (int run = 0; run < kRuns; ++run) {
        const std::string errors = readText(folder / (std::to_string(run) + ".txt"));
        EXPECT_NE(errors.find(": frame 89 cannot be read, as the file was cut short: only the first "),
                  std::string::npos)
            << errors;
        EXPECT_NE(errors.find("wrote 1 of 2 pictures"), std::string::npos) << errors;
    }
}

// From 0.4 s to 1.2 s at 25 frames a second makes 0.8 * 25 = 20 frames.
TEST(PlayCommand, ReportsHowMuchOfItsRangeWasShown)
{
    const CommandResult result =
        runHost("play " + shellWord(makeJpegClip()) + " --from 0.4 --to 1.2 --headless --json");
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    auto report = nlohmann::json::parse(result.output);
    EXPECT_EQ(report["expected"], 20);
    // How many of them a loaded machine manages is the benchmarks' business.
    EXPECT_TRUE(report["shown"] >= 1 && report["shown"] <= 20) << report;
}

TEST(PlayCommand, EndsWithItsRangeWhateverADamagedFileMakesOfIt)
{
    const TemporaryDirectory folder;
    // One sample where there are 150 makes a frame that lasts the 30 s of all of them.
    std::vector<uint8_t> oneLongFrame =
        readFile(makeClip("thirty seconds.mp4", "-f lavfi -i testsrc2=s=32x32:r=5:d=30 -c:v libx264 -pix_fmt yuv420p"));
    const std::string_view text(reinterpret_cast<const char*>(oneLongFrame.data()), oneLongFrame.size());
    // Finds the table of sample sizes by its name. The view looks into the vector's own memory, so
    // the bytes are changed in place without a change of length, and every offset in the file
    // still holds.
    const size_t sizes = text.find("stsz");
    ASSERT_NE(sizes, std::string_view::npos);
    // After the name come the version, the size of every sample (0: each has its own) and their count.
    std::fill_n(oneLongFrame.begin() + static_cast<std::ptrdiff_t>(sizes + 12), 3, uint8_t{0});
    // The count is big-endian, so its last byte is the lowest: 00 00 00 01 after the three zeros
    // above.
    oneLongFrame[sizes + 15] = 1;
    writeFile(folder / "one long frame.mp4", oneLongFrame);
    // Zeroed media data the decoder must wade through.
    std::vector<uint8_t> zeroed = readFile(
        makeClip("two seconds.mp4",
                 "-f lavfi -i testsrc2=s=640x360:r=30:d=2 -c:v libx264 -pix_fmt yuv420p -movflags +faststart"));
    const size_t data = std::string_view(reinterpret_cast<const char*>(zeroed.data()), zeroed.size()).find("mdat");
    ASSERT_NE(data, std::string_view::npos);
    // Starts a third of the way into the media data, so the frames before it stay whole, and
    // covers 65,536 bytes or as many as are left. The index stays as it was.
    const size_t from = data + (zeroed.size() - data) / 3;
    std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(from),
              zeroed.begin() + static_cast<std::ptrdiff_t>(std::min(from + 65536, zeroed.size())), uint8_t{0});
    writeFile(folder / "zeroed.mp4", zeroed);

    // The first case stops at 0.5 s, far inside its 30 s frame, so the range and not the frame
    // must end it. The second plays to the end of its two seconds.
    const struct {
        const char* name;
        double to;
    } cases[] = {{"one long frame.mp4", 0.5}, {"zeroed.mp4", 2}};
    for (const auto& [name, to] : cases) {
        SCOPED_TRACE(name);
        const auto began = std::chrono::steady_clock::now();
        const CommandResult result =
            runHost("play --headless --json --to " + std::to_string(to) + " " + shellWord(folder / name));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // The report must come even from a damaged file. The exit code is left open here and only
        // printed output and time are judged.
        EXPECT_NE(result.output.find("\"expected\""), std::string::npos) << result.output << result.errors;
        // A bound far above a loaded machine's start, and far below what the damage would make of it.
        EXPECT_LT(seconds, to + 10) << result.output;
    }
}

TEST(PlayCommand, AndStillFailForAClipThatCannotBeDecoded)
{
    const TemporaryDirectory folder;
    const std::string clip = shellWord(makeClip({.name = "numbered.mov", .codec = "-c:v png", .frames = 5}));
    EXPECT_EQ(runHost("still " + clip + " --frame 1 --out " + shellWord(folder.path())).exitCode, 1);
    // The pictures would have gone straight into this folder, so a failed command must not leave
    // even an empty file behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_EQ(runHost("play --headless " + clip).exitCode, 1);
}

TEST(PlayCommand, FailsWithTheReasonWhereTheDecoderFailsOnEveryFrame)
{
    const TemporaryDirectory folder;
    // The file describes its two frames well, but their data are all damaged.
    std::vector<uint8_t> bytes = readFile(makeClip("two frames.mp4", "-f lavfi -i testsrc2=s=64x36:r=30:d=1 "
                                                                     "-frames:v 2 -c:v libx264 -pix_fmt yuv420p"));
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const size_t data = text.find("mdat");
    ASSERT_NE(data, std::string_view::npos);
    // The four bytes before the name hold the length of the box, big-endian, and count themselves
    // and the name. So size - 8 bytes of data follow the name, and filling just those leaves the
    // rest of the file, with its index, as it was.
    const uint32_t size = uint32_t{bytes[data - 4]} << 24 | uint32_t{bytes[data - 3]} << 16 |
                          uint32_t{bytes[data - 2]} << 8 | bytes[data - 1];
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(data + 4), size - 8, uint8_t{0x5A});
    writeFile(folder / "damaged.mp4", bytes);
    const std::string clip = shellWord(folder / "damaged.mp4");

    const CommandResult play = runHost("play --headless --json " + clip);
    EXPECT_EQ(play.exitCode, 1);
    EXPECT_NE(play.errors.find(": no frame from 0 to 1 can be decoded"), std::string::npos) << play.errors;
    // The report is printed although the command fails, and it still counts both frames as
    // expected.
    const auto report = nlohmann::json::parse(play.output);
    EXPECT_EQ(report["expected"], 2);
    EXPECT_EQ(report["shown"], 0);
    EXPECT_EQ(runHost("still " + clip + " --frame 0 --out " + shellWord(folder / "out")).exitCode, 1);
}

} // namespace
} // namespace Tollerwyn::Test
