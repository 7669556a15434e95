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
    const ThumbnailEvents before = events();
    const auto readyCount = [&](const ThumbnailEvents& heard) {
        return std::ranges::count(heard.readyRecords, &cache);
    };
    cache.setStorage(&file);
    // No listener hears of a failed build: only the file does.
    while (file.build() == RecordFile::Build::Started) {
        const ThumbnailEvents now = listener_->events(20ms);
        if (readyCount(now) > readyCount(before))
            break;
        whileBuilding(now.framesWritten.size() > before.framesWritten.size() ? now.framesWritten.back() : 0);
    }
    if (file.build() == RecordFile::Build::Unwritable)
        throw std::runtime_error(file.failure());
    if (file.build() == RecordFile::Build::Discarded)
        throw std::runtime_error("its video cannot be decoded to thumbnails");
    // Reading a new build puts it in the record's place, which may fail.
    if (!cache.openForReading())
        throw std::runtime_error(file.build() == RecordFile::Build::Unwritable
                                     ? file.failure()
                                     : "cannot read thumbnails from " + toUtf8(file.path()));
}

} // namespace Tollerwyn::Host
