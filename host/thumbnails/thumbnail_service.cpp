/*
 * Runs the module's cache manager and gathers what it reports into lists that only grow. A
 * listener appends each report under its mutex and wakes whoever waits; readers get a copy of the
 * lists. openRecord gives a cache its file, then follows both the lists and the file's stage until
 * the build is over.
 */
#include "host/thumbnails/thumbnail_service.h"

#include "host/output_file.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace Tollerwyn::Host {

class ThumbnailService::Listener final : public Implements<IThumbnailCacheListener2> {
public:
    void thumbnailsChanged(IUnknown*, uint32_t frameIndex) override { note(events_.framesWritten, frameIndex); }
    void workFinished() override {}
    void recordReady(IStreamThumbnailCache* cache) override { note(events_.readyRecords, cache); }
    void requestFinished(uint32_t requestId) override { note(events_.finishedRequests, requestId); }

    /// Waits that long for a new one first.
    ThumbnailEvents events(std::chrono::milliseconds patience = {})
    {
        std::unique_lock lock(mutex_);
        // There is no condition to test, so a report that came just before the call does not
        // shorten the wait. It is not lost either, since the whole lists are returned.
        changed_.wait_for(lock, patience);
        return events_;
    }

private:
    template <class List>
    void note(List& list, typename List::value_type event)
    {
        const std::lock_guard lock(mutex_);
        guarded([&] { list.push_back(event); });
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    ThumbnailEvents events_;
};

ThumbnailService::ThumbnailService(const Application& application)
    : component_(application.start(ClassId::kThumbnailCacheManager)), manager_(component_.as<IThumbnailCacheManager>()),
      requester_(component_.as<IThumbnailRequester>()), listener_(makeObject<Listener>())
{
    manager_->addListener(listener_.get());
}

ThumbnailService::~ThumbnailService()
{
    // Done before the members go, while the manager and the listener both still exist.
    manager_->removeListener(listener_.get());
}

ThumbnailEvents ThumbnailService::events() const
{
    return listener_->events();
}

void ThumbnailService::openRecord(IStreamThumbnailCache& cache, RecordFile& file,
                                  const std::function<void(uint32_t)>& whileBuilding) const
{
    using namespace std::chrono_literals;
    using Stage = RecordFile::Stage;
    // Taken before the cache gets its file, so that only later reports count. If this cache was
    // already reported ready twice, isReady waits for a third.
    const ThumbnailEvents before = events();
    const auto isReady = [&](const ThumbnailEvents& heard) {
        return std::ranges::count(heard.readyRecords, &cache) > std::ranges::count(before.readyRecords, &cache);
    };
    cache.setStorage(&file);
    // No listener hears of a failed build: only the file does.
    while (file.isPending()) {
        const ThumbnailEvents now = listener_->events(20ms);
        if (isReady(now))
            break;
        try {
            // Until a frame has been added since the start, the callback gets 0, not the last
            // frame of earlier work.
            whileBuilding(now.framesWritten.size() > before.framesWritten.size() ? now.framesWritten.back() : 0);
        } catch (...) {
            // The module ends the build at its next write, which is refused.
            file.cancel();
            // The caller's file must outlive the build, so the exception waits here until the
            // module has let the build end.
            while (file.isPending())
                listener_->events(20ms);
            throw;
        }
    }
    // The loop also ends when the build has failed, so the stage is asked before reading. Where no
    // build was needed, the loop never ran and neither test applies.
    if (file.stage() == Stage::Unwritable)
        throw std::runtime_error(file.failure());
    if (file.stage() == Stage::Discarded)
        throw std::runtime_error("its video cannot be decoded to thumbnails");
    if (!cache.openForReading())
        throw std::runtime_error("cannot read thumbnails from " + toUtf8(file.path()));
}

} // namespace Tollerwyn::Host
