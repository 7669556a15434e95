#pragma once

#include "sample/source/video/stream_cache.h"

#include <map>

namespace Tollerwyn::Video {

/// One frame source, with a cache for each of its outputs.
///
/// Every operation holds the source's lock throughout, but for a query's read of its source, which may wait long for a
/// frame. The source must outlive the queries that read it.
class TextureSource {
public:
    explicit TextureSource(double rate) : rate_(rate) {}

    void setSource(IFrameSource* source, bool flushCaches);
    void setRate(double framesPerSecond);
    void flush();

    /// The cache starts empty, also if the key had one.
    void addCache(uint64_t key);
    void removeCache(uint64_t key);
    void setOutputDelay(double minimumDelay, uint64_t key, double delay);

    TextureSampleRef query(const FrameRef& request, uint64_t key, ITextureFactory* factory, uint64_t device);

private:
    std::optional<CacheEntry> transfer(StreamCache& cache, double time, ITextureFactory* factory);
    uint32_t timeoutFor(const FrameRef& request) const;

    FLock lock_;
    IFrameSource* source_ = nullptr;
    double rate_;
    std::map<uint64_t, StreamCache> caches_;
    /// So that a read that spans a flush is not kept.
    uint64_t flushes_ = 0;
};

} // namespace Tollerwyn::Video
