#pragma once

#include "host/graphics/bitmap.h"
#include "host/media_file.h"
#include "morvelt/thumbnail_cache.h"

#include <optional>

namespace Tollerwyn::Host {

/// The thumbnail cache of a stream, with bitmaps to fill.
class StreamThumbnails {
public:
    /// Throws if the stream has none.
    explicit StreamThumbnails(const VideoStream& video);
    ~StreamThumbnails() { cache_->setBitmapAllocator(nullptr); }
    StreamThumbnails(const StreamThumbnails&) = delete;
    StreamThumbnails& operator=(const StreamThumbnails&) = delete;

    IStreamThumbnailCache& cache() const { return *cache_; }
    /// Empty if neither the memory cache nor the record has it.
    std::optional<Bitmap> picture(int32_t frameIndex) const;

private:
    IPtr<IThumbnailBitmapAllocator> allocator_;
    IPtr<IStreamThumbnailCache> cache_;
};

} // namespace Tollerwyn::Host
