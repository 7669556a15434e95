#pragma once

#include "morvelt/implements.h"
#include "morvelt/media_attributes.h"
#include "morvelt/memory_block.h"

#include <memory>
#include <span>
#include <vector>

// None of these has a lock: one thread fills an object before it is published.
namespace Tollerwyn::Video {

/// Bytes of its own. If they cannot be allocated it is empty and has no capacity.
class DataBlob final : public Implements<IDataBlob> {
public:
    /// Zeros, none of them in use yet.
    explicit DataBlob(uint64_t capacity);
    /// A copy. Null bytes give a blob of that size without data.
    DataBlob(const uint8_t* bytes, uint64_t size);
    explicit DataBlob(std::span<const uint8_t> bytes) : DataBlob(bytes.data(), bytes.size()) {}

    uint8_t* data() override { return data_.get(); }
    uint64_t size() override { return size_; }
    /// False above the capacity.
    bool setSize(uint64_t size);

private:
    std::unique_ptr<uint8_t[]> data_;
    uint64_t capacity_ = 0;
    uint64_t size_ = 0;
};

/// Empty for a null blob and for one without data.
std::span<const uint8_t> bytesOf(IDataBlob* blob);

/// The attribute sets of a file's tracks.
class MediaTrackList final : public Implements<IMediaTrackList> {
public:
    uint32_t count() override { return static_cast<uint32_t>(items_.size()); }
    IUnknown* itemAt(int32_t index) override;
    void append(IUnknown* item) override;
    /// Removes its first occurrence.
    void remove(IUnknown* item) override;

private:
    std::vector<IPtr<IUnknown>> items_;
};

/// Presents one run of bytes, which its creator owns, as a segment list.
class SegmentBuffer final : public Implements<ISegmentList> {
public:
    void setSegment(uint8_t* data, uint64_t size) { segment_ = {data, size}; }

    Result getSegments(const MemoryBlock** segments, uint32_t* count) override;
    Result releaseSegments() override { return Result::Ok; }

private:
    MemoryBlock segment_;
};

} // namespace Tollerwyn::Video
