#pragma once

#include "engine/source/module/services/task.h"
#include "engine/source/thumbnail/cache.h"

namespace Tollerwyn::Video::Thumbnail {

class ThumbnailMemoryCache;

/// Hears how a request goes, with no lock of its thread held. The cache is the request's, and may be null.
struct IThumbnailRequestCallback {
    /// A record has been written up to that frame.
    virtual void onProgress(Cache& /*cache*/, uint32_t /*frameIndex*/) {}
    virtual void onDone(uint32_t requestId, Cache* cache) = 0;
    virtual void onFailed(Cache* cache) = 0;

protected:
    ~IThumbnailRequestCallback() = default;
};

/// One unit of work for a ThumbnailThread.
struct PreloadRequest {
    enum class Kind {
        Record = 1,      ///< The frames go into the cache's record.
        MemoryCache = 2, ///< They go into `memoryCache`.
        Prepared = 3,    ///< `taskGroup` is all of the work.
    };

    Kind kind;
    IThumbnailRequestCallback* callback = nullptr;
    IPtr<ITaskGroup> taskGroup = nullptr;
    IPtr<Cache> cache = nullptr;
    IPtr<IVideoAccessStream> accessStream = nullptr; ///< Closed.
    ThumbnailMemoryCache* memoryCache = nullptr;
    Size size = {};
    std::vector<int64_t> frames = {};
    uint32_t requestId = 0;
    uint32_t generation = 0; ///< Of the id, which gets a new one each time the host cancels it.

    bool sameWork(const PreloadRequest& other) const
    {
        return kind != Kind::Prepared && kind == other.kind && requestId == other.requestId && cache == other.cache &&
               size == other.size && frames == other.frames;
    }

    bool supersedes(const PreloadRequest& other) const
    {
        return requestId == other.requestId && generation != other.generation;
    }
};

} // namespace Tollerwyn::Video::Thumbnail
