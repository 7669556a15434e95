/*
 * Keeps copies of thumbnails in one ring of bytes, with a list that says which source and frame
 * lies at which offset. Writing moves forward through the ring, first striking out the entries
 * whose bytes it will cover, and starts again at the front when the end is too near. Lookups copy
 * the bytes out under the same mutex, so a later write cannot change what a caller holds.
 */
#include "engine/source/thumbnail/memory_cache.h"

#include "core/source/common/frame_lock.h"
#include "morvelt/implements.h"

#include <algorithm>

namespace Tollerwyn::Video::Thumbnail {

namespace {
constexpr uint64_t kMegabyte = 1 << 20;
}

uint64_t ThumbnailMemoryCache::getSize() const
{
    const std::lock_guard lock(mutex_);
    return megabytes_;
}

bool ThumbnailMemoryCache::setSize(uint64_t megabytes)
{
    const std::lock_guard lock(mutex_);
    if (megabytes == megabytes_ || megabytes < 1 || megabytes > kMostMegabytes)
        return false;
    megabytes_ = megabytes;
    // The entries go first, as their offsets belong to the old ring. That ring is freed before the
    // new one is requested, so the two never exist together.
    records_.clear();
    writePosition_ = 0;
    ring_.reset();
    guarded([&] { ring_ = std::make_unique_for_overwrite<uint8_t[]>(megabytes * kMegabyte); });
    return ring_ != nullptr;
}

void ThumbnailMemoryCache::clear()
{
    const std::lock_guard lock(mutex_);
    records_.clear();
}

void ThumbnailMemoryCache::invalidateSource(const void* source)
{
    const std::lock_guard lock(mutex_);
    std::erase_if(records_, [&](const MemoryCacheRecord& record) { return record.source == source; });
}

bool ThumbnailMemoryCache::write(IMediaSample* sample, uint32_t frame, const void* source)
{
    const IPtr<IVideoImage> image = getSampleMemoryBuffer(sample);
    const FrameLock imageLock(image);
    if (!imageLock)
        return false;
    const MemoryBlock plane = image->readPlane(0);
    const ThumbnailShape shape{image->size(), image->rowBytes(0), image->pixelFormat()};
    const uint64_t byteCount = shape.byteCount();
    if (!plane.data || !shape.holdsRows() || plane.size < byteCount)
        return false;

    const std::lock_guard lock(mutex_);
    const uint64_t capacity = ring_ ? megabytes_ * kMegabyte : 0;
    if (byteCount >= capacity)
        return false;
    // A thumbnail is not split across the end. In a ring of 1048576 bytes, 11200 bytes at position
    // 1040000 would reach 1051200, so the entries from there to the end are dropped and writing
    // restarts at 0.
    if (writePosition_ + byteCount >= capacity) {
        dropRecordsAhead(byteCount);
        writePosition_ = 0;
    }
    dropRecordsAhead(byteCount);
    std::copy_n(plane.data, byteCount, &ring_[writePosition_]);
    records_.push_back({source, frame, shape, writePosition_});
    writePosition_ += byteCount;
    return true;
}

/// No record straddles the write position, so those that would be overwritten all start ahead of it.
void ThumbnailMemoryCache::dropRecordsAhead(uint64_t byteCount)
{
    std::erase_if(records_, [&](const MemoryCacheRecord& record) {
        return record.offset >= writePosition_ && record.offset <= writePosition_ + byteCount;
    });
}

std::optional<ThumbnailPixels> ThumbnailMemoryCache::find(uint32_t frame, const void* source) const
{
    const std::lock_guard lock(mutex_);
    for (const MemoryCacheRecord& record : records_) {
        if (record.source == source && record.frame == frame) {
            const uint8_t* bytes = &ring_[record.offset];
            return ThumbnailPixels{record.shape, {bytes, bytes + record.shape.byteCount()}};
        }
    }
    return std::nullopt;
}

bool ThumbnailMemoryCache::hasFrame(const void* source, uint32_t frame, int32_t height)
{
    const std::lock_guard lock(mutex_);
    bool isTallEnough = false;
    for (auto record = records_.begin(); record != records_.end(); ++record) {
        if (record->source != source || record->frame != frame)
            continue;
        // With a thumbnail 40 high, a request for 30 is met, while one for 80 drops it and returns
        // false. Erasing invalidates the iterator, so the loop has to stop there.
        if (record->shape.size.height < height) {
            records_.erase(record);
            break;
        }
        isTallEnough = true;
    }
    return isTallEnough;
}

} // namespace Tollerwyn::Video::Thumbnail
