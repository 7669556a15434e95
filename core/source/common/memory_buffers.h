#pragma once

#include "core/source/common/lockable_buffer.h"
#include "core/source/common/memory_allocator.h"
#include "morvelt/implements.h"

#include <span>

namespace Tollerwyn::Video {

/// A request for a buffer; usually a local that is lent to one call.
class MemoryBlockRequest final : public Implements<IMemoryBlock> {
public:
    explicit MemoryBlockRequest(uint64_t size, uint32_t alignment = 0) : size_(size), alignment_(alignment) {}

    uint64_t size() override { return size_; }
    uint32_t alignment() override { return alignment_; }

private:
    uint64_t size_;
    uint32_t alignment_;
};

/// A lockable buffer over an allocator's block. Its data and its capacity are both the size that was asked for.
class AllocatedMemoryBuffer final : public Implements<ILockableBuffer> {
public:
    /// Null if an argument is, or if the allocator gives nothing.
    static IPtr<ILockableBuffer> create(IMemoryBlock* request, IMemoryAllocator* allocator);

    AllocatedMemoryBuffer(AllocatedBlock block, uint64_t size) : block_(std::move(block)), size_(size) {}

    Result lock() override;
    Result unlock() override;
    MemoryBlock data() override { return locked_ ? MemoryBlock{block_.data(), size_} : MemoryBlock{}; }
    MemoryBlock capacity() override { return data(); }

private:
    AllocatedBlock block_;
    uint64_t size_;
    bool locked_ = false;
};

/// Keeps a buffer locked while it lives, as a local or as a counted object. The buffer must outlive it.
class LockedBufferView final : public Implements<IUnknown> {
public:
    explicit LockedBufferView(ILockableBuffer* source);
    ~LockedBufferView() override;

    std::span<uint8_t> bytes() const { return {data, size}; }
    /// Shows only that range of what it showed, or nothing if the range is not inside it.
    void narrow(uint64_t offset, uint64_t length)
    {
        const bool isInside = offset <= size && length <= size - offset;
        data = isInside ? data + offset : nullptr;
        size = isInside ? length : 0;
    }

    /// The bytes in use; null and 0 for a null buffer and for a refused lock.
    uint8_t* data = nullptr;
    uint64_t size = 0;

private:
    ILockableBuffer* source_;
};

/// Presents a buffer as a block of sound with one plane.
class PlanarBufferImage final : public Implements<IBufferImage> {
public:
    PlanarBufferImage(int64_t frameCount, IPtr<ILockableBuffer> buffer)
        : buffer_(std::move(buffer)), frameCount_(frameCount)
    {}

    int64_t frameCount() override { return frameCount_; }
    uint64_t planeCount() override { return 1; }
    LockedBufferView* lock() override;
    LockedBufferView* lockPlane(uint32_t index) override { return index < planeCount() ? lock() : nullptr; }
    /// Empty if the buffer cannot be locked.
    std::vector<PlaneLayout> planeLayout() override;

private:
    IPtr<ILockableBuffer> buffer_;
    int64_t frameCount_;
};

} // namespace Tollerwyn::Video
