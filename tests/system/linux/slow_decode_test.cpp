#include "host/card_output.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/host_program.h"
#include "tests/support/linux/held_decoder.h"
#include "tests/support/player_rig.h"
#include "tests/support/sanitizers.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Tollerwyn::Test {
namespace {

using namespace std::chrono_literals;
using namespace Platform;

/// A player of a numbered H.264 clip in groups of twelve, whose decoder the test can hold.
struct SlowDecode : testing::Test {
    const HeldH264Decoders decoders;
    DecoderHold& hold = decoders.hold();
    PlayerRig rig;
    const IPtr<Host::Track> track = rig.addClip(makeClip(NumberedClip{.name = "ten-seconds.mp4", .frames = 250}));
    const HoldReleasedAtEnd released{hold};
};

TEST_F(SlowDecode, AStillThatComesAfterTheWaitIsDrawnWhenItComes)
{
    rig.transport().locate(0.2);
    Screen screen(*rig.player);
    ASSERT_TRUE(screen.comesToShow(5));

    hold.arm();
    // The view gives up waiting, and shows what it had.
    EXPECT_EQ(screen.locate(1.2).number, 5);
    ASSERT_TRUE(hold.isHolding());
    hold.release();
    EXPECT_TRUE(screen.comesToShow(30));
}

TEST_F(SlowDecode, ACardShowsTheStillThatCameLateToo)
{
    constexpr Video::Size kSize{192, 108};
    const auto card = makeSimulatedCard(
        {.modes = {{bmdModeHD1080p25, L"25", kSize.width, kSize.height, 1000, 25000}}, .keepsPictures = true});
    rig.application.cardDriver().plug(card);
    rig.application.cardDriver().waitUntilReported();
    const IPtr<Video::IVideoOutputSettings> output = Host::cardOutputsOf(*rig.player).at(0);
    output->selectModeAt(0);
    ASSERT_EQ(output->setEnabled(true), Result::Ok);
    const auto stillShown = [&] {
        const std::vector<DisplayedFrame> frames = card->displayed();
        if (frames.empty() || frames.back().time)
            return -1;
        const DisplayedFrame& still = frames.back();
        const auto rowBytes = static_cast<uint32_t>(still.rowBytes);
        auto* pixels = const_cast<uint8_t*>(still.pixels.data());
        return frameNumberOf({pixels, rowBytes, rowBytes / kSize.width, kSize.width, kSize.height},
                             Video::PixelFormat::Uyvy);
    };
    rig.transport().locate(0.2);
    ASSERT_TRUE(waitUntil([&] { return stillShown() == 5; }));

    hold.arm();
    rig.transport().locate(1.2);
    ASSERT_TRUE(waitUntil([&] { return hold.isHolding(); }));
    const size_t before = card->displayed().size();
    // The card gives up waiting, and shows what it had.
    ASSERT_TRUE(waitUntil([&] { return card->displayed().size() > before; }));
    EXPECT_EQ(stillShown(), 5);
    hold.release();
    EXPECT_TRUE(waitUntil([&] { return stillShown() == 30; }));
}

TEST_F(SlowDecode, NoCallOfTheHostWaitsForTheDecoder)
{
    rig.transport().locate(0.2);
    Screen screen(*rig.player);
    ASSERT_TRUE(screen.comesToShow(5));
    Video::IPlaybackModel& model = *rig.player->device().getPlaybackModel();
    const Video::ColorCodes rec709{Video::ColorPrimaries::Bt709, Video::ColorTransfer::Bt709,
                                   Video::ColorMatrixCode::Bt709};

    hold.arm();
    rig.transport().locate(2);
    ASSERT_TRUE(waitUntil([&] { return hold.isHolding(); }));
    // Each of these returns while the decoder still works on the sample; one that waited would see it let go.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"disable", [&] { screen.output().setEnabled(false); }},
        {"enable", [&] { screen.output().setEnabled(true); }},
        {"edit", [&] { rig.control().refreshRegistrant(track.get()); }},
        {"rate", [&] { rig.control().setFrameRate(50, false); }},
        {"rate back", [&] { rig.control().setFrameRate(25, false); }},
        {"colour", [&] { model.setColorDescription(&rec709); }},
        {"speed", [&] { rig.control().setSpeed(0.5); }},
        {"speed back", [&] { rig.control().setSpeed(1); }},
        {"locate", [&] { rig.transport().locate(3); }},
    };
    for (const auto& [name, call] : calls) {
        call();
        EXPECT_TRUE(hold.isHolding()) << name;
    }
    hold.release();
    EXPECT_EQ(screen.locate(6).number, 150);
}

// As in a drag: the locates come faster than the decode. The one under way ends with its picture, and then only the
// last place is decoded.
TEST_F(SlowDecode, QuickLocatesFinishTheDecodeUnderWayThenDecodeOnlyTheLastPlace)
{
    rig.transport().locate(0.2);
    Screen screen(*rig.player);
    ASSERT_TRUE(screen.comesToShow(5));
    // The samples of the first group tell the length of a frame in the decoder's units.
    std::vector<LONGLONG> firstGroup = hold.takeInputTimes();
    std::ranges::sort(firstGroup);
    ASSERT_GE(firstGroup.size(), 6U);
    const auto timeOf = [&](int frame) { return firstGroup[0] + frame * (firstGroup[1] - firstGroup[0]); };
    // The still's preload goes on to the three frames after it, and its decoder may read ahead into the next group
    // meanwhile. Held there, it would pass for the decode of frame 22, which the locates would then drop unrun.
    ASSERT_TRUE(waitUntil([&] { return hold.hasProduced(timeOf(8)); }));

    // Held in the decode for frame 22, late in its group, not in that of the frames after 5.
    hold.arm(0, timeOf(16));
    rig.transport().locate(22 / 25.0);
    ASSERT_TRUE(waitUntil([&] { return hold.isHolding(); }));
    for (int group = 2; group <= 20; ++group)
        rig.transport().locate((12 * group + 6) / 25.0);
    hold.letThroughUntilOutput(timeOf(22));
    // While the last place decodes, the picture of the one under way stands in for it.
    EXPECT_TRUE(screen.comesToShow(22));
    ASSERT_TRUE(waitUntil([&] { return hold.isHolding(); }));
    hold.takeInputTimes();
    hold.release();
    EXPECT_TRUE(screen.comesToShow(12 * 20 + 6));
    for (const LONGLONG time : hold.takeInputTimes())
        EXPECT_GE(time, timeOf(12 * 20)) << "work for a place between was done";
}

// Under the thread sanitizer the decode of so long a group of 2160p takes over a minute on a busy machine, longer than
// the command waits for a picture. One of 1080p still takes many times longer than a view waits.
constexpr int kLongGroupHeight = kThreadSanitized ? 1080 : 2160;

// The last frame of so long a group takes longer to decode than a view waits for its still. The still command sees
// the picture drawn in the meantime, and must wait for the one with the frame.
TEST(StillCommand, WaitsForAFrameThatTakesLongToDecode)
{
    const TemporaryDirectory folder;
    const auto clip =
        makeClip({.name = "one-long-group.mp4",
                  .codec = "-c:v libx264 -preset superfast -crf 32 -pix_fmt yuv420p -g 750 -sc_threshold 0",
                  .width = kLongGroupHeight * 16 / 9,
                  .height = kLongGroupHeight,
                  .frames = 750});
    // It waits for as long as the frame takes; one that never came would hang it.
    const CommandResult result = runShell("timeout 300 " + hostCommand() + " still " + shellWord(clip) +
                                          " --frame 2,749 --out " + shellWord(folder / "out"));
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    int index = 0;
    for (const int frame : {2, 749}) {
        const std::string png = shellWord(folder / "out" / ("000" + std::to_string(index++) + ".png"));
        const std::string greys =
            outputOf("ffmpeg -v error -i " + png + " -vf scale=320:180 -f rawvideo -pix_fmt gray -");
        ASSERT_EQ(greys.size(), 320U * 180);
        EXPECT_EQ(readFrameNumber(320, 180, [&](int x, int y) { return static_cast<uint8_t>(greys[y * 320 + x]); }),
                  frame);
    }
}

} // namespace
} // namespace Tollerwyn::Test
