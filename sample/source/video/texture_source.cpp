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
    const FGuard guard(lock_);
    if (!source_)
        return {nullptr, kTimingOfNoTime, true};
    const auto found = caches_.find(key);
    if (found == caches_.end())
        return {};
    StreamCache& cache = found->second;
    cache.setDevice(device);

    const double time = request.secondPosition;
    if (const CacheEntry* entry = cache.use(time))
        return answerWith(*entry);
    if (const std::optional<CacheEntry> entry = transfer(cache, time, factory)) {
        if (entry->sample || entry->isGap)
            cache.insert(*entry);
        return answerWith(*entry);
    }

    const SourceFrame read = source_->read(request, timeoutFor(request));
    MORVELT_LOG(LogLevel::Trace, "Query Sample %d %5.3f %d \n", static_cast<int>(key), time, read.found);
    const IPtr<ITextureSample> sample = cache.makeTextureSample(factory, read.frame.get());
    // A texture that could not be written is tried again at the next draw, rather than kept as no picture.
    if (read.found && (sample || !read.frame))
        cache.insert({sample, read.timing, !read.frame, read.frame});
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
    if (!request.running || !(rate_ > 0))
        return kStillTimeoutMs;
    const double halfFrameMs = 500.0 / rate_;
    return static_cast<uint32_t>(std::min<double>(halfFrameMs, IFrameSource::kNoTimeout - 1));
}

} // namespace Tollerwyn::Video
