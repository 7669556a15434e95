/*
 * Holds one output's recent samples in order of use, and makes new ones by writing frames into
 * textures from a shared queue. Dropping an entry releases its sample, and a sample's last release
 * gives the texture back to the queue it came from. Entries that have to go are therefore dropped
 * before a texture is taken or the queue is replaced.
 */
#include "sample/source/video/stream_cache.h"

#include "core/source/common/frame_lock.h"
#include "core/source/common/frame_rate.h"
#include "core/source/common/pixel_format_table.h"
#include "sample/source/video/texture_sample.h"
#include "sample/source/video/texture_transfer.h"

#include <algorithm>
#include <cmath>

namespace Tollerwyn::Video {

StreamCache::~StreamCache()
{
    // A renderer's sample may keep the queue for a while; the idle textures need not wait for that.
    clear();
    queue_->reset();
}

const CacheEntry* StreamCache::use(double time)
{
    const auto entry = std::ranges::find_if(entries_, [&](const CacheEntry& cached) { return cached.holds(time); });
    if (entry == entries_.end())
        return nullptr;
    // Splicing moves the node without copying it, so `entry` stays valid and is now the front.
    entries_.splice(entries_.begin(), entries_, entry);
    return &*entry;
}

void StreamCache::insert(CacheEntry entry)
{
    // Leaves room for one more. The capacity is at least 2, so the entry used last survives.
    trimTo(capacity_ - 1);
    // An entry without a frame, such as a gap or one made from another output's frame, leaves the
    // older frame where it is.
    if (entry.frame) {
        for (CacheEntry& older : entries_)
            older.frame.reset();
    }
    entries_.push_front(std::move(entry));
}

IPtr<ITextureSample> StreamCache::makeTextureSample(ITextureFactory* factory, IMediaSample* frame)
{
    const IPtr<IVideoImage> image = getSampleMemoryBuffer(frame);
    if (!image || !factory || !prepareQueue(*factory, pixelFormatRowForCode(image->pixelFormat()), image->size()))
        return nullptr;
    // The entry that the new one will push out gives its texture back first, unless a renderer still holds it: a
    // cache of two would otherwise have three textures, each a whole picture.
    trimTo(capacity_ - 1);
    IPtr<IPlaneImage> texture = queue_->take(*factory);
    const std::optional<TextureDesc> description = queue_->description();
    if (!texture || !description || !transferImageToTexture(*image, sourceRow_, *texture, *description)) {
        // Moved, because the queue refuses a texture that has a second holder. A null texture is
        // ignored.
        queue_->giveBack(std::move(texture));
        return nullptr;
    }
    return makeObject<TextureSample>(std::move(texture), queue_, adopt(frame->getTiming()), *image);
}

void StreamCache::setDevice(uint64_t device)
{
    if (std::exchange(device_, device) == device)
        return;
    // The entries go first, so that their textures are back in the old queue when replaceQueue()
    // empties it. Otherwise a sample that a renderer holds could keep them all alive there.
    clear();
    replaceQueue();
}

void StreamCache::resize(double minimumDelay)
{
    // A product of 2.4 frames rounds up to 3 and gives a capacity of 5; an output with the least
    // delay gets 0 and keeps 2. The bound on the next line keeps the cast in range.
    const double frames = std::ceil((delay_ - minimumDelay) * kDelayFrameRate);
    capacity_ = kLeastCapacity + (frames > 0 ? static_cast<size_t>(std::min<double>(frames, INT32_MAX)) : 0);
    trimTo(capacity_);
    replaceQueue();
}

bool StreamCache::prepareQueue(ITextureFactory& factory, PixelRow row, Size size)
{
    if (const std::optional<TextureDesc> description = queue_->description()) {
        // Compares the source's row, not the texture's: a planar 8-bit source has a Yuy2 texture,
        // and would seem to have changed at every frame.
        if (row == sourceRow_ && size == description->size())
            return true;
        clear();
        replaceQueue();
    }
    sourceRow_ = row;
    return queue_->allocate(factory, 1, row, size);
}

void StreamCache::replaceQueue()
{
    // Samples still in use share the old queue, which lives until the last of them goes.
    std::exchange(queue_, std::make_shared<SampleQueue>())->reset();
}

void StreamCache::trimTo(size_t count)
{
    // Drops the least recently used entries. Without the check, resize() would pad a shorter list
    // with empty ones.
    if (entries_.size() > count)
        entries_.resize(count);
}

} // namespace Tollerwyn::Video
