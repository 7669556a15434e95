#pragma once

#include "engine/source/thumbnail/preload_request.h"

namespace Tollerwyn::Video::Thumbnail {

/// What to open an access stream with, for it to decode to thumbnails.
IPtr<IMediaAttributes> makeThumbnailOpenAttributes(Size size);

/// The tasks of a request, whose access stream is open by now. They decode and store a few frames at a time, so that
/// only those are in memory. They borrow the request. Null if the frames cannot be decoded, or there are none.
IPtr<ITaskGroup> createThumbnailTaskRoot(const PreloadRequest& request);

} // namespace Tollerwyn::Video::Thumbnail
