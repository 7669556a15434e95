#pragma once

#include "core/source/common/allocator_interfaces.h"
#include "morvelt/iptr.h"

namespace Tollerwyn::Video {

/// Where an allocator gets its memory. A block is given back with the alignment that it was asked for with.
struct MemoryRoutines {
    void* (*allocate)(uint64_t size, uint64_t alignment) = nullptr;
    void (*free)(void* data, uint64_t alignment) = nullptr;
};

/// The heap. It answers null for size 0 and on failure, and takes alignment 0 as 16.
MemoryRoutines alignedMemoryRoutines();

/// The shape of an allocator's blocks.
struct BlockShape {
    uint64_t alignment = 0; ///< A request for a stricter one is refused.
    uint64_t granule = 0;   ///< A pool rounds sizes up to this power of two, so that its blocks fit more requests.
};

/// What a pool keeps idle by default: fifteen pictures of 1080p, five of 2160p, one of 4320p.
constexpr uint64_t kMostIdleBytes = uint64_t{64} << 20;

/// An allocator for any thread that keeps up to `maxBlocks` returned blocks for reuse, holding no more than
/// `maxIdleBytes` unless one block is larger. Null for bad arguments.
IPtr<IMemoryAllocator> createMemoryAllocator(uint64_t maxBlocks, const BlockShape& shape,
                                             const MemoryRoutines& routines = alignedMemoryRoutines(),
                                             uint64_t maxIdleBytes = kMostIdleBytes);

// The allocators that readers and codecs use, all aligned to 64 bytes.

/// Keeps nothing.
IPtr<IMemoryAllocator> createPlainAllocator();
/// For decoded frames, which all have one size.
IPtr<IMemoryAllocator> createFramePool();
/// For compressed samples, whose sizes vary.
IPtr<IMemoryAllocator> createSamplePool();

/// Owns a block and keeps its allocator alive. It is false if there is no allocator or it gave nothing.
class AllocatedBlock {
public:
    AllocatedBlock(IMemoryAllocator* allocator, uint64_t size, uint32_t alignment)
        : allocator_(allocator), block_(allocator ? allocator->allocate(size, alignment) : MemoryBlock{})
    {}
    AllocatedBlock(AllocatedBlock&& other) noexcept
        : allocator_(std::move(other.allocator_)), block_(std::exchange(other.block_, {}))
    {}
    ~AllocatedBlock()
    {
        if (block_.data)
            allocator_->free(block_);
    }

    explicit operator bool() const { return block_.data && block_.size > 0; }
    uint8_t* data() const { return block_.data; }
    /// At least what was asked for.
    uint64_t size() const { return block_.size; }

private:
    IPtr<IMemoryAllocator> allocator_;
    MemoryBlock block_;
};

} // namespace Tollerwyn::Video
