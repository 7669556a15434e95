#include "host/card_tally.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace Tollerwyn::Host {

void CardTally::observe(double position, std::optional<int64_t> frameTime)
{
    const std::lock_guard lock(mutex_);
    drawn_.emplace_back(position, frameTime);
}

CardCounts CardTally::count(const TalliedRange& range, double start, double slotSeconds,
                            std::span<const CardSlotOut> wentOut, std::span<const int64_t> scheduled) const
{
    const auto placeOf = [&](int64_t slot) { return start + static_cast<double>(slot) * slotSeconds; };
    // A slot shows the place where the transport was when it went out, which a card that started after the transport
    // finds later than the slot's own: up to a slot later. No slot shows a place before its own, but for the clocks'
    // reading.
    const auto slotAt = [&](double position) {
        constexpr double kClockReading = 0.001;
        return static_cast<int64_t>(std::floor((position - start + kClockReading) / slotSeconds));
    };
    // As the host numbers frames: the start of one, rounded, must not fall into the one before.
    const auto frameAt = [&](double seconds) {
        return static_cast<int64_t>(std::floor(seconds * range.frameRate + 1e-4));
    };
    const int64_t dueEnd = range.first + range.due;
    const double dueUntil = static_cast<double>(dueEnd) / range.frameRate;
    const auto isDue = [&](int64_t slot) { return placeOf(slot) < dueUntil; };

    // The picture drawn last for each slot is the one that the card took.
    std::map<int64_t, std::optional<int64_t>> pictures;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [position, frameTime] : drawn_)
            pictures[slotAt(position)] = frameTime;
    }
    const auto pictureOf = [&](int64_t slot) {
        const auto picture = pictures.find(slot);
        return picture == pictures.end() ? std::nullopt : picture->second;
    };

    std::set<int64_t> inTime;
    std::set<int64_t> late;
    std::set<int64_t> wentOutFor;
    int64_t lastOut = -1;
    for (const CardSlotOut& out : wentOut) {
        lastOut = std::max(lastOut, out.slot);
        wentOutFor.insert(out.scheduledFor);
        if (!isDue(out.slot))
            continue;
        if (const std::optional<int64_t> frame = pictureOf(out.scheduledFor))
            (out.slot == out.scheduledFor ? inTime : late).insert(*frame);
    }
    // A frame scheduled for a slot that has passed, and that never went out, was passed over.
    std::set<int64_t> dropped;
    for (const int64_t slot : scheduled) {
        if (slot <= lastOut && isDue(slot) && !wentOutFor.contains(slot)) {
            if (const std::optional<int64_t> frame = pictureOf(slot))
                dropped.insert(*frame);
        }
    }
    for (const int64_t frame : inTime) {
        late.erase(frame);
        dropped.erase(frame);
    }
    for (const int64_t frame : late)
        dropped.erase(frame);

    // The frames in whose time a slot of the card begins. Play may have begun long before the range.
    std::set<int64_t> slotted;
    for (int64_t slot = std::max<int64_t>(0, slotAt(static_cast<double>(range.first) / range.frameRate) - 1);; ++slot) {
        const int64_t frame = frameAt(placeOf(slot));
        if (frame >= dueEnd)
            break;
        if (frame >= range.first)
            slotted.insert(frame);
    }

    CardCounts counts;
    int64_t left = range.due;
    const auto take = [&left](int64_t wanted) {
        const int64_t taken = std::clamp<int64_t>(wanted, 0, left);
        left -= taken;
        return taken;
    };
    counts.shown = take(std::ssize(inTime));
    counts.late = take(std::ssize(late));
    counts.dropped = take(std::ssize(dropped));
    counts.missed = take(std::ssize(slotted) - counts.shown - counts.late - counts.dropped);
    counts.noSlot = take(left);
    return counts;
}

} // namespace Tollerwyn::Host
