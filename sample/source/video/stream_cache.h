#pragma once

#include "sample/source/video/sample_queue.h"

#include <list>
#include <memory>

namespace Tollerwyn::Video {

/// The picture for one span of the timeline.
struct CacheEntry {
    IPtr<ITextureSample> sample; ///< Null only in a gap.
    FrameTiming timing;
    bool isGap = false;
    IPtr<IMediaSample> frame; ///< Only in the entry that was read last, for the other outputs of the source.

    bool holds(double time) const { return timing.holds(time); }
};

/// The last few textures of one output, and the pool they come from. Its source's lock guards it.
class StreamCache {
public:
    StreamCache() = default;
    StreamCache(const StreamCache&) = delete;
    StreamCache& operator=(const StreamCache&) = delete;
    ~StreamCache();

    /// Most recently used first.
    const std::list<CacheEntry>& entries() const { return entries_; }
    /// The entry that holds the time, which becomes the most recently used; or null.
    const CacheEntry* use(double time);
    /// An entry that brings a frame takes the place of the one that had.
    void insert(CacheEntry entry);
    void clear() { entries_.clear(); }

    /// Null if the frame has no image or no texture could be written.
    IPtr<ITextureSample> makeTextureSample(ITextureFactory* factory, IMediaSample* frame);
    /// Forgets the textures of any other device.
    void setDevice(uint64_t device);

    double delay() const { return delay_; }
    void setDelay(double seconds) { delay_ = seconds; }
    /// Makes room for what an output with the least delay has shown before this one gets to it.
    void resize(double minimumDelay);

private:
    static constexpr size_t kLeastCapacity = 2;

    bool prepareQueue(ITextureFactory& factory, PixelRow row, Size size);
    void replaceQueue();
    void trimTo(size_t count);

    std::shared_ptr<SampleQueue> queue_ = std::make_shared<SampleQueue>();
    std::list<CacheEntry> entries_;
    size_t capacity_ = kLeastCapacity;
    PixelRow sourceRow_{};
    uint64_t device_ = 0;
    double delay_ = 0;
};

} // namespace Tollerwyn::Video
