#pragma once

#include "base/lock.h"
#include "base/pointer_array.h"
#include "morvelt/implements.h"
#include "morvelt/plugin_factory.h"
#include "morvelt/thumbnail_cache.h"

#include <map>
#include <memory>
#include <optional>

namespace Tollerwyn::Video::Thumbnail {

class Cache;
class ThumbnailMemoryCache;

/// The class "ThumbnailCacheManager": the memory cache, one thread that fills it for the host, one that builds records,
/// and the host's listeners. Any thread may call it.
///
/// Its destructor waits for the threads, so they must never hold a reference to it outside a listener's call.
class ThumbnailCacheManager final
    : public Implements<IThumbnailCacheManager, IThumbnailRequester, IFileTypeInfo, IHostedComponent> {
public:
    /// The one of the process. It is made only once: null for good after it has been released.
    static IPtr<ThumbnailCacheManager> instance(bool create = true);
    /// When this returns, no listener is being called or ever will be. The work goes on until the last reference goes.
    static void releaseInstance();
    /// That of the instance; null without an initialized one.
    static std::shared_ptr<ThumbnailMemoryCache> getMemoryCache();

    ThumbnailCacheManager();
    ~ThumbnailCacheManager() override;

    /// False if it is initialized already.
    Result initialize(IUnknown* hostContext) override;
    Result terminate() override;

    Result setMemoryCacheSize(uint64_t megabytes) override;
    uint64_t getMemoryCacheSize() override;
    uint32_t createRequest() override;
    void cancelRequest(uint32_t requestId) override;
    void removeRequest(uint32_t requestId) override;
    void addListener(IThumbnailCacheListener* listener) override;
    void removeListener(IThumbnailCacheListener* listener) override;
    void clearMemoryCache() override;
    Result requestThumbnails(uint32_t requestId, IUnknown* cache, int32_t firstFrame, int32_t lastFrame, int32_t step,
                             ThumbnailRect* rect) override;
    bool getFileType(FileTypeText* extension) override;

    /// For Cache::requestBuild: writes the header and queues the rest.
    bool requestStreamThumbnails(Cache& cache, uint32_t height);
    /// Fails all work of both threads, and waits for them to stop.
    void cancelPendingRequests();

private:
    class HostThumbnailRequester;
    class StreamThumbnailRequester;
    struct Workers;

    /// Null until it is initialized; they stay from then on.
    Workers* workers() const;
    std::optional<uint32_t> generationOf(uint32_t requestId) const;
    template <class Call>
    void notifyListeners(Call call);
    template <class Call>
    void notifyFinished(Call callWithDetail);

    FLock listenerLock_; ///< Held while listeners run.
    PointerArray<IThumbnailCacheListener> listeners_;
    bool isReleased_ = false;

    mutable std::mutex mutex_; ///< For what follows. No other lock is taken under it.
    std::map<uint32_t, uint32_t> generations_;
    uint32_t lastRequestId_ = 0;
    std::unique_ptr<Workers> workers_;
};

} // namespace Tollerwyn::Video::Thumbnail
