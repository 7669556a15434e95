#include "host/place_answer.h"
#include "tests/support/files.h"
#include "tests/support/player_rig.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Test {
namespace {

// Play waits for the player's answer for its first place before it presses play. Where that frame cannot be decoded
// the answer is a picture without it, which must end the wait as a frame would: the transport's time runs from there.
TEST(PlaceAnswer, IsThePictureDrawnForThePlaceWhetherItsFrameCanBeDecodedOrNot)
{
    const TemporaryDirectory folder;
    writeDamagedJpegClip(folder / "damaged.mov", 0, 10);
    PlayerRig rig(25);
    rig.addClip(folder / "damaged.mov");
    Host::Window window({320, 180});
    Host::PlaceAnswer answer;
    std::mutex mutex;
    std::optional<int64_t> frameTime;
    const Host::PlayerView view(*rig.player, window, [&](const Host::Presented& presented) {
        answer.observe(presented.transport);
        const std::lock_guard lock(mutex);
        frameTime = presented.frameTime;
    });

    // Frame 5 cannot be decoded: nothing else will come for its place.
    rig.transport().locate(0.2);
    ASSERT_TRUE(waitUntil([&] { return answer.hasAnswered(0.2); }));
    {
        const std::lock_guard lock(mutex);
        EXPECT_FALSE(frameTime.has_value());
    }
    // Frame 20 can, and a picture of the place before is no answer for it.
    rig.transport().locate(0.8);
    ASSERT_TRUE(waitUntil([&] {
        const std::lock_guard lock(mutex);
        return frameTime.has_value();
    }));
    EXPECT_TRUE(answer.hasAnswered(0.8));
    EXPECT_FALSE(answer.hasAnswered(0.2));
}

} // namespace
} // namespace Tollerwyn::Test
