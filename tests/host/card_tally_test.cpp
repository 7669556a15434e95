#include "host/card_tally.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <tuple>

namespace Tollerwyn::Host {
namespace {

/// A card that plays a video of that rate from `start`, each of its slots in time. As the module does, it draws its
/// preroll for the places of its slots, and then for the transport's place when a slot goes out, which is a little
/// later; and for a place less than 4 ms before the end of the frame that it shows, it takes the next one.
struct PlayedCard {
    double videoRate = 25;
    double slotSeconds = 0.04;
    double start = 0;
    int64_t frames = 125;
    /// After the transport, which its slots then show later than their own places.
    double cardStartsLater = 0.0008;

    static constexpr double kTakesTheNextWithin = 0.004;

    int64_t frameAt(double seconds) const { return static_cast<int64_t>(std::floor(seconds * videoRate + 1e-4)); }
    double endOf(int64_t frame) const { return static_cast<double>(frame + 1) / videoRate; }
    /// The frame's presentation time, which need not begin at 0.
    static int64_t timeOf(int64_t frame) { return 1024 + frame * 512; }

    /// Where the slot's picture is drawn: after its own place, by as much as the card started after the transport.
    double placeOf(int64_t slot) const
    {
        return start + static_cast<double>(slot) * slotSeconds + (slot < 4 ? 0.0 : cardStartsLater);
    }

    /// What should become of each frame, if every slot goes out in time: shown if a slot showed it, else missed if a
    /// slot shows a place in its time, else without a slot.
    std::vector<FrameOutcome> outcomes(const std::set<int64_t>& shown) const
    {
        std::vector<FrameOutcome> outcomes(frames, FrameOutcome::NoSlot);
        for (int64_t slot = 0; start + static_cast<double>(slot) * slotSeconds < endOf(frames - 1); ++slot) {
            if (const int64_t frame = frameAt(placeOf(slot)); frame >= 0 && frame < frames)
                outcomes[frame] = FrameOutcome::Missed;
        }
        for (const int64_t frame : shown)
            outcomes[frame] = FrameOutcome::Shown;
        return outcomes;
    }

    /// Draws every slot until the range has played; `shows` may change the frame that a slot shows. Answers the frames
    /// that went out.
    std::set<int64_t> play(CardTally& tally, std::vector<CardSlotOut>& wentOut, std::vector<int64_t>& scheduled,
                           const std::function<std::optional<int64_t>(int64_t slot, int64_t frame)>& shows = {}) const
    {
        std::set<int64_t> shownFrames;
        std::optional<int64_t> onAir;
        for (int64_t slot = 0; start + static_cast<double>(slot) * slotSeconds < endOf(frames - 1); ++slot) {
            const double place = placeOf(slot);
            int64_t frame = frameAt(place);
            if (onAir == frame && endOf(frame) - place < kTakesTheNextWithin)
                frame = frameAt(place + kTakesTheNextWithin + 1e-6);
            std::optional<int64_t> shown = frame >= 0 && frame < frames ? std::optional(frame) : std::nullopt;
            if (shows && shown)
                shown = shows(slot, *shown);
            onAir = shown;
            tally.observe(place, shown ? std::optional(timeOf(*shown)) : std::nullopt);
            wentOut.push_back({slot, slot});
            scheduled.push_back(slot);
            if (shown)
                shownFrames.insert(*shown);
        }
        return shownFrames;
    }
};

TEST(CardTally, CountsEachFrameOnceAtEveryRateOfVideoAndCard)
{
    const struct {
        const char* what;
        double videoRate;
        double cardRate;
        int64_t noSlot;
        double start = 0;
        double cardStartsLater = 0.0008;
    } cases[] = {
        {"25 on 1080p60", 25, 60, 0},
        {"25 on 1080p59.94", 25, 60000.0 / 1001, 0},
        {"25 on 1080p50", 25, 50, 0},
        {"25 on 1080p30", 25, 30, 0},
        {"25 on 1080p29.97 and NTSC", 25, 30000.0 / 1001, 0},
        {"25 on 1080p25", 25, 25, 0},
        {"25 on 1080p25, from a second before it", 25, 25, 0, -1},
        {"25 on 1080p60, from between two slots", 25, 60, 0, -0.3},
        {"25 on 1080p60, the card starting most of a slot late", 25, 60, 0, 0, 0.014},
        {"25 on 1080p25, the card starting most of a slot late", 25, 25, 0, 0, 0.035},
        {"25 on 1080p24", 25, 24, 5},
        {"25 on 1080p23.98", 25, 24000.0 / 1001, 5},
        {"50 on 1080p60", 50, 60, 0},
        {"50 on 1080p25", 50, 25, 125},
        {"60 on 1080p50", 60, 50, 50},
        {"29.97 on 1080p30", 30000.0 / 1001, 30, 0},
        {"24 on 1080p60", 24, 60, 0},
        {"23.98 on 1080p23.98", 24000.0 / 1001, 24000.0 / 1001, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const PlayedCard card{test.videoRate, 1 / test.cardRate, test.start, std::llround(5 * test.videoRate),
                              test.cardStartsLater};
        std::vector<CardSlotOut> wentOut;
        std::vector<int64_t> scheduled;
        CardTally tally;
        const std::set<int64_t> shown = card.play(tally, wentOut, scheduled);
        const TalliedRange range{test.videoRate, 0, card.frames};
        EXPECT_EQ(tally.classify(range, test.start, card.slotSeconds, wentOut, scheduled), card.outcomes(shown));
        const CardCounts counts = tally.count(range, test.start, card.slotSeconds, wentOut, scheduled);
        EXPECT_EQ(counts.missed, 0);
        EXPECT_EQ(counts.noSlot, test.noSlot);
        EXPECT_EQ(counts.shown, card.frames - test.noSlot);
        EXPECT_EQ(counts.late + counts.dropped, 0);
    }
}

TEST(CardTally, SortsWhatNeverWentOutInTimeByWhy)
{
    using enum FrameOutcome;
    const PlayedCard card{25, 0.04, 0, 50};
    const TalliedRange range{25, 0, 50};
    std::vector<CardSlotOut> wentOut;
    std::vector<int64_t> scheduled;
    // Frames 20 to 29 cannot be decoded: 19 stays on in their slots.
    CardTally damaged;
    card.play(damaged, wentOut, scheduled,
              [](int64_t, int64_t frame) { return frame >= 20 && frame < 30 ? 19 : frame; });
    std::vector<FrameOutcome> expected(50, Shown);
    std::fill(expected.begin() + 20, expected.begin() + 30, Missed);
    EXPECT_EQ(damaged.classify(range, 0, 0.04, wentOut, scheduled), expected);
    CardCounts counts = damaged.count(range, 0, 0.04, wentOut, scheduled);
    EXPECT_EQ(counts.shown, 40);
    EXPECT_EQ(counts.missed, 10);

    // The frame for slot 30 went out a slot late, and so the one for slot 31 was passed over.
    wentOut.clear();
    scheduled.clear();
    CardTally tally;
    card.play(tally, wentOut, scheduled);
    wentOut[31].scheduledFor = 30;
    wentOut.erase(wentOut.begin() + 30);
    expected.assign(50, Shown);
    expected[30] = Late;
    expected[31] = Dropped;
    EXPECT_EQ(tally.classify(range, 0, 0.04, wentOut, scheduled), expected);
    counts = tally.count(range, 0, 0.04, wentOut, scheduled);
    EXPECT_EQ(std::tuple(counts.shown, counts.late, counts.dropped), std::tuple(48, 1, 1));

    // Cancelled at frame 20: only those that had come due count, though the card had more.
    EXPECT_EQ(tally.classify({25, 0, 20}, 0, 0.04, wentOut, scheduled), std::vector<FrameOutcome>(20, Shown));
}

// On 1080p60 the slot at 0.317 s, just before frame 8's time, takes frame 8 already. Cancelled then, frame 8 is not
// one of the range that came due, and does not stand in for frame 5, which was never shown.
TEST(CardTally, AFrameAfterTheEndOfACancelledRangeCountsForNoneOfIt)
{
    using enum FrameOutcome;
    const PlayedCard card{25, 1 / 60.0, 0, 50};
    std::vector<CardSlotOut> wentOut;
    std::vector<int64_t> scheduled;
    CardTally tally;
    card.play(tally, wentOut, scheduled, [](int64_t, int64_t frame) { return frame == 5 ? 4 : frame; });
    const TalliedRange range{25, 0, 8};
    EXPECT_EQ(tally.classify(range, 0, card.slotSeconds, wentOut, scheduled),
              std::vector<FrameOutcome>({Shown, Shown, Shown, Shown, Shown, Missed, Shown, Shown}));
    const CardCounts counts = tally.count(range, 0, card.slotSeconds, wentOut, scheduled);
    EXPECT_EQ(std::tuple(counts.shown, counts.missed), std::tuple(7, 1));
}

} // namespace
} // namespace Tollerwyn::Host
