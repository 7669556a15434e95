/*
 * Runs thumbnail work on two threads: one fills the memory cache with the ranges a host asks for,
 * the other builds the records of whole streams. A request is checked here, turned into a list of
 * frames and queued, and its outcome returns through one of two callback objects that inform the
 * listeners. One instance serves the process; initialize() has to give it its workers before
 * requests are accepted. Releasing it silences the listeners at once, while the threads last until
 * the final reference is gone.
 */
#include "engine/source/thumbnail/cache_manager.h"

#include "base/singleton.h"
#include "base/static_order.h"
#include "engine/source/module/services/activity_state.h"
#include "engine/source/thumbnail/memory_cache.h"
#include "engine/source/thumbnail/thumbnail_thread.h"
#include "platform/system.h"

#include <algorithm>
#include <string_view>

namespace Tollerwyn::Video::Thumbnail {

namespace {

constexpr std::string_view kRecordExtension = "v2cache";

struct Instance {
    // Still made when a host exits without stopping the module: the manager's threads are dead by then, and its
    // locks may have died with them, so it is left to the ending process.
    ~Instance()
    {
        if (Platform::isProcessEnding())
            static_cast<void>(manager.take());
    }

    std::mutex mutex;
    IPtr<ThumbnailCacheManager> manager;
    // Tells a manager that was released from one that was not yet made, as the pointer is null in
    // both cases.
    bool wasMade = false;
};

// The priority has this constructed before statics without one and destroyed after them, so such
// objects can still call instance() while they are being made or destroyed.
[[gnu::init_priority(StaticOrder::kFoundation)]] Instance theInstance;

bool isPlaybackInTheWay()
{
    const ActivityState* activity = ActivityState::instance();
    return activity && (activity->isTransportRunning() || activity->isPlaybackBusy());
}

} // namespace

// Walks a copy of the list but asks the real one before each call. If A removes B, B is skipped;
// if A adds C, C is first called for the next event. The release flag is tested each time too,
// because a listener may release the manager. As the lock is held throughout, removeListener() on
// another thread returns only when no call is running.
template <class Call>
void ThumbnailCacheManager::notifyListeners(Call call)
{
    const FGuard guard(listenerLock_);
    // A listener may add and remove listeners.
    for (IThumbnailCacheListener* listener : PointerArray<IThumbnailCacheListener>(listeners_)) {
        if (!isReleased_ && containsValue(listeners_, listener))
            call(*listener);
    }
}

// Listeners that offer the newer interface learn which work has finished; the others just hear
// that some has.
template <class Call>
void ThumbnailCacheManager::notifyFinished(Call callWithDetail)
{
    notifyListeners([&](IThumbnailCacheListener& listener) {
        if (const auto detailed = query<IThumbnailCacheListener2>(&listener))
            callWithDetail(*detailed);
        else
            listener.workFinished();
    });
}

/// Reports the host's range requests.
class ThumbnailCacheManager::HostThumbnailRequester final : public IThumbnailRequestCallback {
public:
    explicit HostThumbnailRequester(ThumbnailCacheManager& manager) : manager_(manager) {}

    void onDone(uint32_t requestId, Cache*) override
    {
        manager_.notifyFinished([&](IThumbnailCacheListener2& listener) { listener.requestFinished(requestId); });
    }
    void onFailed(Cache*) override {}

private:
    ThumbnailCacheManager& manager_;
};

/// Reports and concludes the builds of records.
class ThumbnailCacheManager::StreamThumbnailRequester final : public IThumbnailRequestCallback {
public:
    explicit StreamThumbnailRequester(ThumbnailCacheManager& manager) : manager_(manager) {}

    void onProgress(Cache& cache, uint32_t frameIndex) override
    {
        manager_.notifyListeners(
            [&](IThumbnailCacheListener& listener) { listener.thumbnailsChanged(&cache, frameIndex); });
    }
    void onDone(uint32_t, Cache* cache) override
    {
        // Concluded before anyone is told, so that a listener can open the record from within its
        // call. It also lets go of the cache's lock before the listener lock is taken, which keeps
        // the lock order.
        cache->finishBuild(true);
        manager_.notifyFinished([&](IThumbnailCacheListener2& listener) { listener.recordReady(cache); });
    }
    void onFailed(Cache* cache) override { cache->finishBuild(false); }

private:
    ThumbnailCacheManager& manager_;
};

/// The threads come last, so that they end before what their requests use.
struct ThumbnailCacheManager::Workers {
    explicit Workers(ThumbnailCacheManager& manager) : hostRequester(manager), streamRequester(manager) {}

    HostThumbnailRequester hostRequester;
    StreamThumbnailRequester streamRequester;
    // Shared, so that whoever got it from getMemoryCache() can go on using it after the manager
    // has gone.
    const std::shared_ptr<ThumbnailMemoryCache> memoryCache = std::make_shared<ThumbnailMemoryCache>();
    const std::unique_ptr<ThumbnailThread> streamThread = ThumbnailThread::create();
    const std::unique_ptr<ThumbnailThread> hostThread = ThumbnailThread::create();
};

IPtr<ThumbnailCacheManager> ThumbnailCacheManager::instance(bool create)
{
    const std::lock_guard lock(theInstance.mutex);
    if (create && !theInstance.wasMade && !Singleton::isTerminated()) {
        Singleton::registerInstance(releaseInstance);
        theInstance.manager = makeObject<ThumbnailCacheManager>();
        // Set last: if making the object throws, a later call can try again.
        theInstance.wasMade = true;
    }
    return theInstance.manager;
}

void ThumbnailCacheManager::releaseInstance()
{
    std::unique_lock lock(theInstance.mutex);
    const IPtr<ThumbnailCacheManager> manager = std::move(theInstance.manager);
    // Unlocked before the listener lock is taken, since a running listener may itself be calling
    // instance(). It must also be free when `manager` goes: the destructor may wait for a thread
    // that is finishing a build, and Cache::close() needs this mutex to reach the memory cache.
    lock.unlock();
    if (manager) {
        // Waits for a listener call in progress on another thread; later ones see the flag.
        const FGuard guard(manager->listenerLock_);
        manager->isReleased_ = true;
    }
}

std::shared_ptr<ThumbnailMemoryCache> ThumbnailCacheManager::getMemoryCache()
{
    const std::lock_guard lock(theInstance.mutex);
    // Works without taking a reference to the manager. Callers such as Cache::getFrame() hold a
    // lock, and dropping the last reference there would wait for the threads.
    const Workers* workers = theInstance.manager ? theInstance.manager->workers() : nullptr;
    return workers ? workers->memoryCache : nullptr;
}

ThumbnailCacheManager::ThumbnailCacheManager() = default;
ThumbnailCacheManager::~ThumbnailCacheManager() = default;

// The pointer outlives the lock because the workers are set once and go only with the manager.
ThumbnailCacheManager::Workers* ThumbnailCacheManager::workers() const
{
    const std::lock_guard lock(mutex_);
    return workers_.get();
}

Result ThumbnailCacheManager::initialize(IUnknown* /*hostContext*/)
{
    return guarded(Result::False, [&] {
        // Declared before the lock, so that a rejected set ends its threads after `mutex_` has
        // been released.
        auto made = std::make_unique<Workers>(*this);
        const std::lock_guard lock(mutex_);
        if (workers_ || !made->hostThread || !made->streamThread)
            return Result::False;
        workers_ = std::move(made);
        return Result::Ok;
    });
}

Result ThumbnailCacheManager::terminate()
{
    releaseInstance();
    return Result::Ok;
}

Result ThumbnailCacheManager::setMemoryCacheSize(uint64_t megabytes)
{
    return okIf(workers() && workers()->memoryCache->setSize(megabytes));
}

uint64_t ThumbnailCacheManager::getMemoryCacheSize()
{
    return workers() ? workers()->memoryCache->getSize() : 0;
}

void ThumbnailCacheManager::clearMemoryCache()
{
    if (workers())
        workers()->memoryCache->clear();
}

uint32_t ThumbnailCacheManager::createRequest()
{
    const std::lock_guard lock(mutex_);
    ++lastRequestId_;
    // The first id is 1, while record builds carry the default 0. If the entry cannot be stored,
    // the id is still returned, but requestThumbnails() will refuse it.
    guarded([&] { generations_[lastRequestId_] = 1; });
    return lastRequestId_;
}

void ThumbnailCacheManager::cancelRequest(uint32_t requestId)
{
    const std::lock_guard lock(mutex_);
    // Leaves the queue alone and only raises the number. After id 7 goes from generation 1 to 2,
    // its next request supersedes those still marked 1.
    if (const auto found = generations_.find(requestId); found != generations_.end())
        ++found->second;
}

void ThumbnailCacheManager::removeRequest(uint32_t requestId)
{
    const std::lock_guard lock(mutex_);
    generations_.erase(requestId);
}

std::optional<uint32_t> ThumbnailCacheManager::generationOf(uint32_t requestId) const
{
    const std::lock_guard lock(mutex_);
    const auto found = generations_.find(requestId);
    return found == generations_.end() ? std::nullopt : std::optional(found->second);
}

void ThumbnailCacheManager::addListener(IThumbnailCacheListener* listener)
{
    const FGuard guard(listenerLock_);
    if (listener)
        guarded([&] { listeners_.push_back(listener); });
}

void ThumbnailCacheManager::removeListener(IThumbnailCacheListener* listener)
{
    const FGuard guard(listenerLock_);
    removeValue(listeners_, listener);
}

bool ThumbnailCacheManager::getFileType(FileTypeText* extension)
{
    if (extension)
        *extension = {kRecordExtension.data(), kRecordExtension.size()};
    return extension != nullptr;
}

Result ThumbnailCacheManager::requestThumbnails(uint32_t requestId, IUnknown* cache, int32_t firstFrame,
                                                int32_t lastFrame, int32_t step, ThumbnailRect* rect)
{
    Workers* const work = workers();
    if (!work || isPlaybackInTheWay() || step < 1 || !rect || rect->size().isEmpty())
        return Result::False;
    *rect = {rect->left & ~1u, rect->top & ~1u, rect->right & ~1u, rect->bottom & ~1u};
    const auto generation = generationOf(requestId);
    const auto source = query<Cache>(query<IStreamThumbnailCache>(cache));
    // The size is tested again because rounding down to even numbers can empty a rectangle: left 2
    // and right 3 both become 2. The rounded rectangle reaches the host even when the request is
    // refused here.
    if (!generation || !source || rect->size().isEmpty())
        return Result::False;

    return guarded(Result::False, [&] {
        PreloadRequest request{.kind = PreloadRequest::Kind::MemoryCache,
                               .callback = &work->hostRequester,
                               .cache = source,
                               .memoryCache = work->memoryCache.get(),
                               .size = rect->size(),
                               .requestId = requestId,
                               .generation = *generation};
        // Frames outside the stream cannot be made, and a range far beyond it would cost the host its memory.
        const int64_t last = std::min<int64_t>(lastFrame, source->stream().frameCount - 1);
        // Skips whole steps, so the frames keep their spacing. A first frame of -25 with step 10
        // gives (9 + 25) / 10 = 3 steps and starts at 5; -20 gives 2 and starts at 0. The 64-bit
        // type allows the lowest int32_t to be negated.
        const int64_t stepsBeforeStart = firstFrame < 0 ? (step - 1 - int64_t{firstFrame}) / step : 0;
        for (int64_t frame = firstFrame + stepsBeforeStart * step; frame <= last; frame += step) {
            // This also drops a copy that is too low. Otherwise find(), which returns the oldest
            // match, would go on serving it after the better one is stored.
            if (!work->memoryCache->hasFrame(source.get(), static_cast<uint32_t>(frame), request.size.height))
                request.frames.push_back(frame);
        }
        if (!request.frames.empty())
            request.accessStream = source->openAccessStream();
        // A range that is already in memory counts as success, with no stream opened and nothing
        // queued.
        return okIf(!request.accessStream || work->hostThread->addRequest(std::move(request)));
    });
}

bool ThumbnailCacheManager::requestStreamThumbnails(Cache& cache, uint32_t height)
{
    Workers* const work = workers();
    const ThumbnailSpec spec = recordSpec(cache.stream().displaySize, height);
    const auto header = VidCHeader::create(cache.stream(), spec);
    // Runs inside Cache::requestBuild(), with the cache's lock held. If the thread refuses the
    // request after the header is written, that caller discards the record. The frames are listed
    // in block order, as thumbnails are appended one after another.
    const auto accessStream = cache.openAccessStream();
    // The header comes last: it costs the record that is there.
    return work && header && accessStream && cache.writeRecordHeader(*header, spec) &&
           work->streamThread->addRequest({.kind = PreloadRequest::Kind::Record,
                                           .callback = &work->streamRequester,
                                           .cache = IPtr(&cache),
                                           .accessStream = accessStream,
                                           .size = spec.size,
                                           .frames = header->frames()});
}

void ThumbnailCacheManager::cancelPendingRequests()
{
    if (Workers* work = workers()) {
        work->streamThread->cancelPending();
        work->hostThread->cancelPending();
    }
}

} // namespace Tollerwyn::Video::Thumbnail
