/*
 * Moves a stopped player to chosen frames of numbered clips and checks which number its screen
 * then shows. The first test asks for the right frame at once, at three rates. The others use
 * clips that are dear to decode and go through expectToPresent, which lets a late frame leave the
 * former picture standing for a while; they therefore keep track of the frame before.
 */
#include "platform/clock.h"
#include "tests/support/clips.h"
#include "tests/support/player_rig.h"
#include "tests/support/sanitizers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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
        // The same 50 frames lie at the start and from frame 100000 on, which is 4000 s at 25
        // frames/s. There a rate wrong by one part in 100000 is already a whole frame off.
        rig.addTrack({{video.handle, 0, video.duration()}, {video.handle, kLater / rate, (kLater + 50) / rate}});
        // 9 s lies in the gap between the two clips, so the first locate, to frame 0, has to bring
        // a new picture.
        rig.transport().locate(9);
        Screen screen(*rig.player);

        for (const int frame : {0, 1, 2, 11, 12, 13, 49, 48, 47, 36, 35, 24, 23, 0, 49, 5, 30})
            EXPECT_EQ(screen.locate(frame / rate).number, frame);
        for (const int frame : {0, 1, 49, 23, 24}) {
            EXPECT_EQ(screen.locate((kLater + frame) / rate).number, frame);
            // A place just short of the next frame still belongs to this one; rounding to the
            // nearest would show the next.
            EXPECT_EQ(screen.locate((kLater + frame + 0.99) / rate).number, frame);
        }
        // A clip's end is exclusive: the place right after frame 49 is in the gap already.
        EXPECT_EQ(screen.locate(50 / rate).number, kBlack);
    }
}

constexpr size_t kPlaces = kSanitized ? 4 : 12;
// Under a sanitizer a locate in 2160p can take longer than a still waits for its frame.
constexpr bool kTakes2160p = !kSanitized;

struct LongClip {
    const char* name;
    NumberedClip clip;
    double rate;

    // PrintToStringParamName makes the test's name from this, so a name must be unique and hold
    // only letters and digits.
    friend void PrintTo(const LongClip& row, std::ostream* out) { *out << row.name; }
};

class LocatingIn : public testing::TestWithParam<LongClip> {};

/// A stopped player waits this long for its still, and then shows the picture it had.
constexpr double kStillWaitSeconds = 2;

/// A frame that takes longer to decode than the still's wait, as 2160p may on a busy machine, is drawn when it comes.
void expectToPresent(Screen& screen, double rate, int frame, int frameBefore)
{
    const double askedAt = Platform::millisecondTimerSeconds();
    const Shown first = screen.locate(frame / rate);
    if (first.number == frame)
        return;
    // Another picture is accepted only if it is the former one and the player waited its full time
    // for the new. The 0.01 s below allows for the timer's steps.
    EXPECT_EQ(first.number, frameBefore) << "for frame " << frame;
    EXPECT_GE(first.presentedAt - askedAt, kStillWaitSeconds - 0.01) << "frame " << first.number << " for " << frame;
    EXPECT_TRUE(screen.comesToShow(frame)) << frame;
}

TEST(Playback, TheLastFramesOfAnOpenGroupArePresentedInEveryOrder)
{
    PlayerRig rig(25);
    rig.addClip(makeClip({.codec = "-c:v libx264 -x264-params "
                                   "open-gop=1:bframes=3:scenecut=0:keyint=27:min-keyint=27:b-pyramid=normal",
                          .frames = 600}));
    Screen screen(*rig.player);
    std::vector<int> order{596, 597, 598, 599};
    int previous = -1;
    do {
        for (const int frame : order) {
            // A new order can begin with the frame that the last one ended on, as 596, 599, 598,
            // 597 is followed by 597, 596, 598, 599. That would be no move, so it is skipped.
            if (frame != previous) {
                ASSERT_NO_FATAL_FAILURE(expectToPresent(screen, 25, frame, std::exchange(previous, frame)));
            }
        }
    } while (std::ranges::next_permutation(order).found);
}

TEST(Playback, AnIntraRefreshClipIsLocatedNearItsEnd)
{
    // Under intra refresh a picture becomes whole bit by bit over several frames, so decoding has
    // to start well before the frame asked for.
    NumberedClip clip = intraRefreshClip();
    clip.frames = 400;
    PlayerRig rig(25);
    rig.addClip(makeClip(clip));
    Screen screen(*rig.player);
    int previous = -1;
    for (const int frame : {399, 360, 398, 348, 349, 351, 0})
        ASSERT_NO_FATAL_FAILURE(expectToPresent(screen, 25, frame, std::exchange(previous, frame)));
}

TEST_P(LocatingIn, EveryPlacePresentsItsFrameInAnyOrder)
{
    const auto& [name, description, rate] = GetParam();
    PlayerRig rig(rate);
    rig.addClip(makeClip(description));
    Screen screen(*rig.player);

    // The first and last frames, and places anywhere between; the farther from a group's start, the dearer.
    std::mt19937 random(3);
    std::vector<int> places{0, description.frames - 1};
    while (places.size() < kPlaces)
        places.push_back(static_cast<int>(random() % description.frames));
    std::ranges::sort(places);
    std::vector<int> backwards(places.rbegin(), places.rend());
    std::vector<int> shuffled = places;
    std::ranges::shuffle(shuffled, random);
    int previous = -1;
    // The ascending order ends on the last frame and the descending one begins there; this and
    // places drawn twice are what the check below skips.
    for (const auto& order : {places, backwards, shuffled}) {
        for (const int frame : order) {
            if (frame != previous) {
                ASSERT_NO_FATAL_FAILURE(expectToPresent(screen, rate, frame, std::exchange(previous, frame)));
            }
        }
    }
}

std::vector<LongClip> longClips()
{
    std::vector<LongClip> clips{{"OpenGroups", openGroupsClip(), 25},
                                {"LongGroups1080p", longGroups1080pClip(), 50},
                                {"FilmRateOpenGroups", filmRateOpenGroupsClip(), 24000.0 / 1001}};
    if (kTakes2160p)
        clips.push_back({"LongGroups2160p", longGroups2160pClip(), 25});
    return clips;
}

INSTANTIATE_TEST_SUITE_P(, LocatingIn, testing::ValuesIn(longClips()), testing::PrintToStringParamName());

} // namespace
} // namespace Tollerwyn::Test
