/*
 * Holds the slots committed last in one vector, oldest first, and searches it by time or by key. A
 * single mutex covers the window, its size, the unread flag and the flush count. A decoding caller
 * takes flushes() before its work and passes that count to commit().
 */
#include "engine/source/playback/sample_slot_ring.h"

#include <algorithm>

namespace Tollerwyn::Video {

void SampleSlotRing::setWindowSize(uint32_t size)
{
    const std::lock_guard guard(mutex_);
    windowSize_ = std::min(size, kCapacity);
}

void SampleSlotRing::commit(std::vector<SampleSlot> slots, uint64_t flushesBefore)
{
    std::vector<SampleSlot> before; // Its frames are freed after the lock.
    const std::lock_guard guard(mutex_);
    // A flush during the decoding has raised the count, so a batch begun at 3 is dropped once it
    // stands at 4, and the window stays as it is.
    if (flushesBefore != flushes_)
        return;
    before.swap(window_);
    slots.resize(std::min<size_t>(slots.size(), windowSize_));

    const auto startOf = [](const SampleSlot& slot) { return slot.timing.start; };
    // Old slots stay only where no new one has the same start: 1, 2, 3 and a batch of 3, 4 give 1,
    // 2, 3, 4, and a window of three then loses 1.
    std::ranges::copy_if(before, std::back_inserter(window_), [&](const SampleSlot& old) {
        return std::ranges::find(slots, old.timing.start, startOf) == slots.end();
    });
    std::ranges::move(slots, std::back_inserter(window_));
    if (window_.size() > windowSize_)
        window_.erase(window_.begin(), window_.end() - windowSize_);
    unread_ = true;
}

void SampleSlotRing::flush()
{
    std::vector<SampleSlot> before;
    const std::lock_guard guard(mutex_);
    before.swap(window_);
    unread_ = false;
    ++flushes_;
}

uint64_t SampleSlotRing::flushes()
{
    const std::lock_guard guard(mutex_);
    return flushes_;
}

IPtr<IMediaSample> SampleSlotRing::findSample(const SampleKey& key)
{
    const std::lock_guard guard(mutex_);
    for (const SampleSlot& slot : window_) {
        if (slot.sample && slot.key == key)
            return slot.sample;
    }
    return nullptr;
}

SourceFrame SampleSlotRing::read(double time)
{
    const std::lock_guard guard(mutex_);
    unread_ = false;
    for (const SampleSlot& slot : window_) {
        if (slot.timing.holds(time))
            return {true, slot.sample, slot.timing};
    }
    return {};
}

bool SampleSlotRing::isUnread()
{
    const std::lock_guard guard(mutex_);
    return unread_;
}

void SampleSlotRing::resyncRead()
{
    const std::lock_guard guard(mutex_);
    unread_ = false;
}

} // namespace Tollerwyn::Video
