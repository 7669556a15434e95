#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace Tollerwyn::Host {

/// What became of the frames of a range that a card played: each frame that came due is in exactly one count.
struct CardCounts {
    /// Went out in time.
    int64_t shown = 0;
    /// Went out, but only after their time.
    int64_t late = 0;
    /// Drawn for the card, which passed over them for newer ones.
    int64_t dropped = 0;
    /// Had a slot of the card's own, but never went out: an earlier picture stayed on.
    int64_t missed = 0;
    /// Never went out, and the card's rate had no slot in their time.
    int64_t noSlot = 0;

    int64_t total() const { return shown + late + dropped + missed + noSlot; }
};

/// What became of one frame of a range that a card played, as CardCounts counts it.
enum class FrameOutcome { Shown, Late, Dropped, Missed, NoSlot };

/// A frame that the card put out: in which of its slots, counted from 0 where play began, and which slot it had been
/// scheduled for. The two differ for one that went out late.
struct CardSlotOut {
    int64_t slot = 0;
    int64_t scheduledFor = 0;
};

/// The frames of a video, as the card's accounting needs them.
struct TalliedRange {
    double frameRate = 0;
    int64_t first = 0;
    /// Of the range's frames, those that came due: all of them, unless play was cancelled.
    int64_t due = 0;
};

/// Tallies what a card made of a range. The card's slots follow one another from the place where play began, each
/// showing the picture drawn for it. A picture need not be of the frame whose time the slot's place lies in: the
/// module takes the next frame for a place just before its start, so a frame may first go out in the slot before its
/// own. So a frame counts as shown if any slot put out its picture in time, wherever that slot lies, and only a frame
/// that never went out is sorted by whether the card had a slot for it.
class CardTally {
public:
    /// On the drawing thread, for each picture of play: the place that it was drawn for, and the presentation time of
    /// the video frame in it. Only frames of the range are on the timeline, so each such picture is one of them.
    void observe(double position, std::optional<int64_t> frameTime);

    /// What became of each frame of the range that came due, from the first. `start` is the place of slot 0;
    /// `scheduled` holds every slot for which the card took a frame.
    std::vector<FrameOutcome> classify(const TalliedRange& range, double start, double slotSeconds,
                                       std::span<const CardSlotOut> wentOut, std::span<const int64_t> scheduled) const;
    /// The frames of each outcome.
    CardCounts count(const TalliedRange& range, double start, double slotSeconds, std::span<const CardSlotOut> wentOut,
                     std::span<const int64_t> scheduled) const;

private:
    /// The frame of the range in each picture drawn, by its presentation time.
    std::map<int64_t, int64_t> framesOfTimes(double frameRate) const;

    mutable std::mutex mutex_;
    std::vector<std::pair<double, std::optional<int64_t>>> drawn_;
};

} // namespace Tollerwyn::Host
