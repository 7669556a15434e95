#pragma once

#include "morvelt/iptr.h"
#include "morvelt/plugin_factory.h"

#include <functional>

namespace Tollerwyn::Core {
class Registry;
}

namespace Tollerwyn::Video {

/// How the player makes the thumbnails give way. Either may be empty.
struct ThumbnailRequests {
    /// For a suspension and a device reset: drops the requests that are queued or running.
    std::function<void()> cancelPending;
    /// For a device reset, after that: forgets the thumbnails that are in memory.
    std::function<void()> clearMemoryCache;
};

/// The class "Video Player". While it is initialised, terminated or destroyed, no other call of it may be in progress.
IPtr<IHostedComponent> createVideoPlayer(Core::Registry* moduleDomain, ThumbnailRequests thumbnails);

} // namespace Tollerwyn::Video
