#include "host/card_tally.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Tollerwyn::Host {

namespace {

/// As the host numbers frames: the start of one, rounded, must not fall into the one before.
int64_t frameAt(double seconds, double frameRate)
{
    return static_cast<int64_t>(std::floor(seconds * frameRate + 1e-4));
}

/// The outcome of a frame, the first that holds of these.
FrameOutcome outcomeOf(bool inTime, bool late, bool dropped, bool slotted)
{
    if (inTime)
        return FrameOutcome::Shown;
    if (late)
        return FrameOutcome::Late;
    if (dropped)
        return FrameOutcome::Dropped;
    return slotted ? FrameOutcome::Missed : FrameOutcome::NoSlot;
}

} // namespace

void CardTally::observe(double position, std::optional<int64_t> frameTime)
{
    const std::lock_guard lock(mutex_);
    drawn_.emplace_back(position, frameTime);
}

std::map<int64_t, int64_t> CardTally::framesOfTimes(double frameRate) const
{
    // Where each picture was first drawn.
    std::map<int64_t, double> firstDrawn;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [position, frameTime] : drawn_) {
            if (frameTime && (!firstDrawn.contains(*frameTime) || position < firstDrawn[*frameTime]))
                firstDrawn[*frameTime] = position;
        }
    }
    // Later times are later frames. A picture is of the frame at the place that it was first drawn for, or, where an
    // earlier picture is that frame's, of the next: the module takes the next frame for a place just before a frame's
    // end. A frame that was never drawn has no picture, and so no time here.
    std::map<int64_t, int64_t> frames;
    std::optional<int64_t> last;
    for (const auto& [time, position] : firstDrawn) {
        const int64_t frame = std::max(frameAt(position, frameRate), last ? *last + 1 : INT64_MIN);
        frames[time] = frame;
        last = frame;
    }
    return frames;
}

std::vector<FrameOutcome> CardTally::classify(const TalliedRange& range, double start, double slotSeconds,
                                              std::span<const CardSlotOut> wentOut,
                                              std::span<const int64_t> scheduled) const
{
    const auto placeOf = [&](int64_t slot) { return start + static_cast<double>(slot) * slotSeconds; };
    // A slot shows the place where the transport was when it went out, which a card that started after the transport
    // finds later than the slot's own: up to a slot later. No slot shows a place before its own, but for the clocks'
    // reading.
    const auto slotAt = [&](double position) {
        constexpr double kClockReading = 0.001;
        return static_cast<int64_t>(std::floor((position - start + kClockReading) / slotSeconds));
    };
    const int64_t dueEnd = range.first + range.due;
    const double dueUntil = static_cast<double>(dueEnd) / range.frameRate;
    const auto isDue = [&](int64_t slot) { return placeOf(slot) < dueUntil; };

    // The picture drawn last for each slot is the one that the card took, of the frame of its time, and the place that
    // it was drawn for is the one that the slot shows.
    const std::map<int64_t, int64_t> frameOfTime = framesOfTimes(range.frameRate);
    std::map<int64_t, int64_t> frameInSlot;
    std::map<int64_t, double> placeShown;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [position, frameTime] : drawn_) {
            placeShown[slotAt(position)] = position;
            if (frameTime)
                frameInSlot[slotAt(position)] = frameOfTime.at(*frameTime);
            else
                frameInSlot.erase(slotAt(position));
        }
    }
    const auto frameIn = [&](int64_t slot) {
        const auto frame = frameInSlot.find(slot);
        return frame == frameInSlot.end() ? std::nullopt : std::optional(frame->second);
    };

    std::set<int64_t> inTime;
    std::set<int64_t> late;
    std::set<int64_t> wentOutFor;
    int64_t lastOut = -1;
    for (const CardSlotOut& out : wentOut) {
        lastOut = std::max(lastOut, out.slot);
        wentOutFor.insert(out.scheduledFor);
        if (const std::optional<int64_t> frame = frameIn(out.scheduledFor); frame && isDue(out.slot))
            (out.slot == out.scheduledFor ? inTime : late).insert(*frame);
    }
    // A frame scheduled for a slot that has passed, and that never went out, was passed over.
    std::set<int64_t> dropped;
    for (const int64_t slot : scheduled) {
        if (const std::optional<int64_t> frame = frameIn(slot);
            frame && slot <= lastOut && isDue(slot) && !wentOutFor.contains(slot))
            dropped.insert(*frame);
    }
    // The frames in whose time lies the place that a slot of the card shows: a slot for which nothing was drawn would
    // have shown its own. Play may have begun long before the range.
    std::set<int64_t> slotted;
    for (int64_t slot = std::max<int64_t>(0, slotAt(static_cast<double>(range.first) / range.frameRate) - 1);
         frameAt(placeOf(slot), range.frameRate) < dueEnd; ++slot) {
        const auto shown = placeShown.find(slot);
        slotted.insert(frameAt(shown == placeShown.end() ? placeOf(slot) : shown->second, range.frameRate));
    }

    std::vector<FrameOutcome> outcomes;
    for (int64_t frame = range.first; frame < dueEnd; ++frame)
        outcomes.push_back(
            outcomeOf(inTime.contains(frame), late.contains(frame), dropped.contains(frame), slotted.contains(frame)));
    return outcomes;
}

CardCounts CardTally::count(const TalliedRange& range, double start, double slotSeconds,
                            std::span<const CardSlotOut> wentOut, std::span<const int64_t> scheduled) const
{
    CardCounts counts;
    for (const FrameOutcome outcome : classify(range, start, slotSeconds, wentOut, scheduled)) {
        switch (outcome) {
        case FrameOutcome::Shown:
            ++counts.shown;
            break;
        case FrameOutcome::Late:
            ++counts.late;
            break;
        case FrameOutcome::Dropped:
            ++counts.dropped;
            break;
        case FrameOutcome::Missed:
            ++counts.missed;
            break;
        case FrameOutcome::NoSlot:
            ++counts.noSlot;
            break;
        }
    }
    return counts;
}

} // namespace Tollerwyn::Host
