/*
 * Blanks the start of the second key frame in a generated clip, asks the host for stills on both
 * sides of it, and reads the number drawn in each saved picture to prove which frame it is.
 */
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"

#include <gtest/gtest.h>

#include <sstream>

namespace Tollerwyn::Test {
namespace {

// The decoder holds a few pictures back when the damaged key frame comes; they were decoded before it, and are whole.
TEST(StillCommand, WritesTheFramesBeforeADamagedKeyFrameAndNamesThoseThatReferToIt)
{
    const TemporaryDirectory folder;
    // Key frames fall at 0 and 30 only: groups last 30 frames and scene cuts add none. Without
    // B-pictures, packets come in frame order.
    const auto intact = makeClip({.name = "two groups without b.mp4",
                                  .codec = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 30 -bf 0 -sc_threshold 0",
                                  .frames = 60});
    size_t size = 0, position = 0;
    std::istringstream(outputOf("ffprobe -v error -show_entries packet=size,pos -of csv=p=0 " + shellWord(intact) +
                                " | sed -n 's/,/ /;31p'")) >>
        size >> position;
    // A failed probe leaves size at 0; going on would blank the file's first bytes instead.
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> bytes = readFile(intact);
    // Stops at the packet's end, so that a packet of 300 bytes loses 300 and the next stays whole.
    std::fill_n(&bytes.at(position), std::min<size_t>(size, 512), uint8_t{0});
    writeFile(folder / "damaged.mp4", bytes);

    const CommandResult result = runHost("still " + shellWord(folder / "damaged.mp4") +
                                         " --frame 24,25,26,27,28,29,30,31 --out " + shellWord(folder / "out"));
    EXPECT_EQ(result.exitCode, 1);
    // Frames 24 to 29 make the six; 31 is lost because it builds on 30.
    EXPECT_NE(result.errors.find(": frames 30 and 31 cannot be decoded; wrote 6 of 8 pictures"), std::string::npos)
        << result.errors;
    // Files are numbered by place in the request: 0000.png holds frame 24, 0005.png frame 29.
    for (int index = 0; index < 6; ++index) {
        const std::string greys =
            outputOf("ffmpeg -v error -i " + shellWord(folder / "out" / ("000" + std::to_string(index) + ".png")) +
                     " -f rawvideo -pix_fmt gray -");
        // One byte a pixel, so the reads below stay within the 57600 bytes.
        ASSERT_EQ(greys.size(), 320U * 180);
        EXPECT_EQ(readFrameNumber(320, 180, [&](int x, int y) { return static_cast<uint8_t>(greys[y * 320 + x]); }),
                  24 + index);
    }
}

} // namespace
} // namespace Tollerwyn::Test
