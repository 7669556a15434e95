#include "tests/support/clips.h"
#include "tests/support/player_rig.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Test {
namespace {

TEST(Playback, EveryLocatePresentsItsFrame)
{
    const std::pair<const char*, double> rates[] = {
        {"25", 25}, {"24000/1001", 24000.0 / 1001}, {"30000/1001", 30000.0 / 1001}};
    for (const auto& [spelling, rate] : rates) {
        SCOPED_TRACE(spelling);
        PlayerRig rig(rate);
        const Host::VideoStream video = rig.open(makeClip({.rate = spelling}));
        // Also an hour in, where a rate that is slightly off would show.
        constexpr int kLater = 100000;
        rig.addTrack({{video.handle, 0, video.duration()}, {video.handle, kLater / rate, (kLater + 50) / rate}});
        rig.transport().locate(9);
        Screen screen(*rig.player);

        for (const int frame : {0, 1, 2, 11, 12, 13, 49, 48, 47, 36, 35, 24, 23, 0, 49, 5, 30})
            EXPECT_EQ(screen.locate(frame / rate).number, frame);
        for (const int frame : {0, 1, 49, 23, 24}) {
            EXPECT_EQ(screen.locate((kLater + frame) / rate).number, frame);
            EXPECT_EQ(screen.locate((kLater + frame + 0.99) / rate).number, frame);
        }
        EXPECT_EQ(screen.locate(50 / rate).number, kBlack);
    }
}

} // namespace
} // namespace Tollerwyn::Test
