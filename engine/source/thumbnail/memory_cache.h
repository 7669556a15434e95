#pragma once

#include "core/source/common/media_sample.h"
#include "engine/source/thumbnail/thumbnail_pixels.h"

#include <memory>
#include <mutex>
#include <optional>

namespace Tollerwyn::Video::Thumbnail {

/// Recent thumbnails in one ring of bytes, where the newest overwrite the oldest. Any thread may use it.
/// A source is only an identity: it is compared and never followed.
class ThumbnailMemoryCache {
public:
    static constexpr uint64_t kInitialMegabytes = 50;
    static constexpr uint64_t kMostMegabytes = 4095;

    ThumbnailMemoryCache() { setSize(kInitialMegabytes); }

    uint64_t getSize() const;
    /// Starts over with a ring of another size. False, with nothing changed, for the same size and one out of range;
    /// false too if there is no memory, and then nothing can be stored until the next size.
    bool setSize(uint64_t megabytes);

    void clear();
    void invalidateSource(const void* source);

    /// Stores the first plane. False if the sample has none, or it is not smaller than the ring.
    bool write(IMediaSample* sample, uint32_t frame, const void* source);
    /// The oldest thumbnail of that frame.
    std::optional<ThumbnailPixels> find(uint32_t frame, const void* source) const;
    /// Whether it has the frame at that height or more. A lower thumbnail is dropped, to give way to a better one.
    bool hasFrame(const void* source, uint32_t frame, int32_t height);

private:
    struct MemoryCacheRecord {
        const void* source;
        uint32_t frame;
        ThumbnailShape shape;
        uint64_t offset;
    };

    void dropRecordsAhead(uint64_t byteCount);

    mutable std::mutex mutex_;
    uint64_t megabytes_ = 0;
    std::unique_ptr<uint8_t[]> ring_;
    uint64_t writePosition_ = 0;
    std::vector<MemoryCacheRecord> records_; ///< Oldest first.
};

} // namespace Tollerwyn::Video::Thumbnail
