#include "sample/source/video/texture_source.h"

#include "base/log.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

constexpr uint32_t kStillTimeoutMs = 2000;

TextureSampleRef answerWith(const CacheEntry& entry)
{
    return {entry.sample, entry.timing, true};
}

} // namespace

void TextureSource::setSource(IFrameSource* source, bool flushCaches)
{
    const FGuard guard(lock_);
    if (std::exchange(source_, source) != source && flushCaches)
        flush();
}

void TextureSource::setRate(double framesPerSecond)
{
    const FGuard guard(lock_);
    rate_ = framesPerSecond;
}

void TextureSource::flush()
{
    const FGuard guard(lock_);
    ++flushes_;
    for (auto& [key, cache] : caches_)
        cache.clear();
}

void TextureSource::addCache(uint64_t key)
{
    const FGuard guard(lock_);
    caches_.erase(key);
    caches_.try_emplace(key);
}

void TextureSource::removeCache(uint64_t key)
{
    const FGuard guard(lock_);
    caches_.erase(key);
}

void TextureSource::setOutputDelay(double minimumDelay, uint64_t key, double delay)
{
    const FGuard guard(lock_);
    for (auto& [cacheKey, cache] : caches_) {
        if (cacheKey == key)
            cache.setDelay(delay);
        cache.resize(minimumDelay);
    }
}

TextureSampleRef TextureSource::query(const FrameRef& request, uint64_t key, ITextureFactory* factory, uint64_t device)
{
    std::unique_lock guard(lock_);
    if (!source_)
        return {nullptr, kTimingOfNoTime, true};
    const auto found = caches_.find(key);
    if (found == caches_.end())
        return {};
    found->second.setDevice(device);

    const double time = request.secondPosition;
    if (const CacheEntry* entry = found->second.use(time))
        return answerWith(*entry);
    if (const std::optional<CacheEntry> entry = transfer(found->second, time, factory)) {
        if (entry->sample || entry->isGap)
            found->second.insert(*entry);
        return answerWith(*entry);
    }

    // The read may wait for the decoder for seconds, and the host's calls must not wait with it.
    IFrameSource* source = source_;
    const uint64_t flushes = flushes_;
    const uint32_t timeout = timeoutFor(request);
    std::vector<double> held;
    for (const CacheEntry& entry : found->second.entries())
        held.push_back(entry.timing.start);
    guard.unlock();
    const SourceFrame read = source->read(request, timeout, held);
    guard.lock();
    MORVELT_LOG(LogLevel::Trace, "Query Sample %d %5.3f %d \n", static_cast<int>(key), time, read.found);
    // A frame from before a change of source or a flush may be of a picture that is no more.
    const auto cache = caches_.find(key);
    if (cache == caches_.end() || source != source_ || flushes != flushes_)
        return {};
    const IPtr<ITextureSample> sample = cache->second.makeTextureSample(factory, read.frame.get());
    // A texture that could not be written is tried again at the next draw, rather than kept as no picture.
    if (read.found && (sample || !read.frame))
        cache->second.insert({sample, read.timing, !read.frame, read.frame});
    return {sample, read.timing, read.found};
}

/// Makes the entry from what another output has already read. The caller has found nothing in `cache` itself.
std::optional<CacheEntry> TextureSource::transfer(StreamCache& cache, double time, ITextureFactory* factory)
{
    for (const auto& [key, other] : caches_) {
        for (const CacheEntry& entry : other.entries()) {
            if (!entry.holds(time))
                continue;
            if (entry.isGap)
                return entry;
            if (entry.frame) {
                MORVELT_LOG(LogLevel::Trace, "Copy Sample %1.3f %5.3f \n", cache.delay(), time);
                return CacheEntry{cache.makeTextureSample(factory, entry.frame.get()), entry.timing};
            }
        }
    }
    return std::nullopt;
}

uint32_t TextureSource::timeoutFor(const FrameRef& request) const
{
    if (request.tag)
        return IFrameSource::kNoTimeout;
    // A frame looked up by its place rather than by the time of a blank is a still, or one of a card's preroll, which
    // is drawn before the card plays and so is not late yet.
    if (!request.running || request.referenceTime == 0 || !(rate_ > 0))
        return kStillTimeoutMs;
    const double halfFrameMs = 500.0 / rate_;
    return static_cast<uint32_t>(std::min<double>(halfFrameMs, IFrameSource::kNoTimeout - 1));
}

} // namespace Tollerwyn::Video
