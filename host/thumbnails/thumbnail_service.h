#pragma once

#include "host/application.h"
#include "host/thumbnails/record_file.h"

#include <functional>
#include <vector>

namespace Tollerwyn::Host {

/// What the module's thumbnail threads have reported, in order.
struct ThumbnailEvents {
    std::vector<uint32_t> framesWritten;
    std::vector<const IStreamThumbnailCache*> readyRecords;
    std::vector<uint32_t> finishedRequests;
};

/// The module's thumbnail cache manager, and a listener to it. An application can start it only once.
class ThumbnailService {
public:
    explicit ThumbnailService(const Application& application);
    ~ThumbnailService();

    IThumbnailCacheManager& manager() const { return *manager_; }
    IThumbnailRequester& requester() const { return *requester_; }
    const Component& component() const { return component_; }
    ThumbnailEvents events() const;

    /// Gives the cache its record and opens that for reading, after a build unless it matches. Throws why it cannot.
    /// The file object must be new. A build is read from its own file until the caller commits it. `whileBuilding` is
    /// called now and then with the frame that the build has reached; what it throws cancels the build, which has
    /// ended when the throw comes through.
    void openRecord(
        IStreamThumbnailCache& cache, RecordFile& file,
        const std::function<void(uint32_t frameIndex)>& whileBuilding = [](uint32_t) {}) const;

private:
    class Listener;

    Component component_;
    IPtr<IThumbnailCacheManager> manager_;
    IPtr<IThumbnailRequester> requester_;
    IPtr<Listener> listener_;
};

} // namespace Tollerwyn::Host
