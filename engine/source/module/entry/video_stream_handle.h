#pragma once

#include "engine/source/frameworks/media_reader.h"
#include "engine/source/frameworks/video_access_stream.h"
#include "morvelt/media_source.h"

#include <functional>

namespace Tollerwyn::Video {

namespace Thumbnail {
class Cache;
}

/// The index of a handle that only describes its file's first video stream.
inline constexpr int32_t kNoStream = -1;

/// What a stream handle makes on request.
struct StreamClasses {
    std::function<IPtr<IVideoAccessStream>(IReaderHandle* source, int32_t index)> makeAccessStream;
    /// The cache only borrows the handle, which keeps the cache and detaches it in the end.
    std::function<IPtr<Thumbnail::Cache>(IVideoStreamHandle* handle)> makeThumbnailCache;
};

/// A handle that any thread may use. It also answers the id of its stream's thumbnail cache.
IPtr<IVideoStreamHandle> createVideoStreamHandle(IPtr<IReaderHandle> source, int32_t streamIndex,
                                                 StreamClasses classes);

} // namespace Tollerwyn::Video
