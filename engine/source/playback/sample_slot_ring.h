#pragma once

#include "sample/source/video/frame_source.h"

#include <mutex>
#include <vector>

namespace Tollerwyn::Video {

struct IVideoAccessStream;

/// Tells decoded frames apart.
struct SampleKey {
    int64_t frameIndex = -1;
    /// Only compared. Null where the timeline has no picture.
    const IVideoAccessStream* stream = nullptr;
    uint32_t streamSerial = UINT32_MAX;

    friend bool operator==(const SampleKey&, const SampleKey&) = default;
};

/// The picture for one frame of the timeline.
struct SampleSlot {
    SampleKey key;
    IPtr<IMediaSample> sample;
    FrameTiming timing;
};

/// Where the preload hands its frames to the outputs: a window of the slots that were committed last. Any thread may
/// use it; its lock is never held for longer than a search.
class SampleSlotRing {
public:
    static constexpr uint32_t kCapacity = 64;

    /// Counts from the next commit; a size beyond the capacity gives the capacity. It starts at 0.
    void setWindowSize(uint32_t size);

    /// Publishes as many of the slots as the window holds. They replace the slots of the same times, and then the
    /// oldest. Slots that were decoded before a flush are refused: pass the count of flushes from before the work.
    void commit(std::vector<SampleSlot> slots, uint64_t flushesBefore);
    void commit(std::vector<SampleSlot> slots) { commit(std::move(slots), flushes()); }
    void flush();
    uint64_t flushes();
    /// Null if the window has no decoded frame of that key.
    IPtr<IMediaSample> findSample(const SampleKey& key);

    /// Found or not, this counts as having read the window.
    SourceFrame read(double time);
    /// Whether nothing has been read since the last commit.
    bool isUnread();
    void resyncRead();

private:
    std::mutex mutex_;
    std::vector<SampleSlot> window_; ///< Oldest first.
    uint32_t windowSize_ = 0;
    bool unread_ = false;
    uint64_t flushes_ = 0;
};

} // namespace Tollerwyn::Video
