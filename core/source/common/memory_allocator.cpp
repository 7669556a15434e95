/*
 * Hands out aligned memory blocks, either straight from a pair of allocate and free routines or
 * through a pool that reuses returned blocks. The factory picks the plain allocator for a block
 * count of 0 and the pool otherwise. The pool derives from the plain allocator and calls it on a
 * miss and for blocks that it drops. A pooled block is on the in-use list from allocate to free,
 * then on the idle list until it is reused or dropped; one mutex guards both lists and the count
 * of idle bytes.
 */
#include "core/source/common/memory_allocator.h"

#include "morvelt/implements.h"

#include <algorithm>
#include <bit>
#include <list>
#include <mutex>
#include <new>

namespace Tollerwyn::Video {
namespace {

constexpr uint64_t kCacheLine = 64;
/// No heap has this much, and rounding a size below it cannot wrap.
constexpr uint64_t kImpossibleSize = uint64_t{1} << 48;

std::align_val_t heapAlignment(uint64_t alignment)
{
    return std::align_val_t{alignment == 0 ? 16 : alignment};
}

void* allocateAligned(uint64_t size, uint64_t alignment)
{
    if (size == 0 || size >= kImpossibleSize || (alignment != 0 && !std::has_single_bit(alignment)))
        return nullptr;
    return ::operator new(size, heapAlignment(alignment), std::nothrow);
}

void freeAligned(void* data, uint64_t alignment)
{
    ::operator delete(data, heapAlignment(alignment));
}

class PlainMemoryAllocator : public Implements<IMemoryAllocator> {
public:
    PlainMemoryAllocator(uint64_t alignment, const MemoryRoutines& routines)
        : alignment_(alignment), routines_(routines)
    {}

    MemoryBlock allocate(uint64_t size, uint32_t alignment) override
    {
        // The routines get the allocator's own alignment, not the caller's, because free knows
        // only that one and must pass the same value.
        void* data = canServe(size, alignment) ? routines_.allocate(size, alignment_) : nullptr;
        return data ? MemoryBlock{static_cast<uint8_t*>(data), size} : MemoryBlock{};
    }

    bool free(const MemoryBlock& block) override
    {
        routines_.free(block.data, alignment_);
        return true;
    }

protected:
    bool canServe(uint64_t size, uint32_t alignment) const
    {
        // An allocator aligned to 64 serves requests for 0, 16 or 64 and refuses 48, which is no
        // power of two, and 128.
        return size > 0 && size < kImpossibleSize &&
               (alignment == 0 || (std::has_single_bit(alignment) && alignment <= alignment_));
    }

private:
    uint64_t alignment_;
    MemoryRoutines routines_;
};

/// Blocks move between two lists without allocating, and the routines are called outside the lock.
class PooledMemoryAllocator final : public PlainMemoryAllocator {
public:
    PooledMemoryAllocator(uint64_t maxBlocks, const BlockShape& shape, const MemoryRoutines& routines,
                          uint64_t maxIdleBytes)
        : PlainMemoryAllocator(shape.alignment, routines), maxBlocks_(maxBlocks), maxIdleBytes_(maxIdleBytes),
          granule_(std::max<uint64_t>(shape.granule, 1))
    {}

    ~PooledMemoryAllocator() override
    {
        // The base version is named because the override looks only among blocks in use and would
        // not find these.
        for (const MemoryBlock& block : free_)
            PlainMemoryAllocator::free(block);
    }

    MemoryBlock allocate(uint64_t size, uint32_t alignment) override
    {
        if (!canServe(size, alignment))
            return {};
        std::unique_lock lock(mutex_);
        // The smallest block that fits is taken and its full size returned: with 16384 and 49152
        // idle, a request for 20000 gets 49152 bytes.
        if (const auto fit = firstFreeOfAtLeast(size); fit != free_.end()) {
            idleBytes_ -= fit->size;
            inUse_.splice(inUse_.end(), free_, fit);
            return *fit;
        }
        lock.unlock();

        // The node is made before the memory, so that if it throws there is no block to lose.
        std::list<MemoryBlock> fresh(1);
        // A granule of 16384 turns a request for 20000 into 32768; a granule of 1 leaves it alone.
        fresh.front() = PlainMemoryAllocator::allocate((size + granule_ - 1) & ~(granule_ - 1), alignment);
        if (!fresh.front().data)
            return {};
        lock.lock();
        inUse_.splice(inUse_.end(), fresh);
        return inUse_.back();
    }

    bool free(const MemoryBlock& block) override
    {
        std::unique_lock lock(mutex_);
        const auto used = std::ranges::find(inUse_, block.data, &MemoryBlock::data);
        if (used == inUse_.end() || used->size != block.size)
            return false;
        // Going in before the first block that is not smaller keeps the list sorted, which the
        // binary search relies on.
        free_.splice(firstFreeOfAtLeast(block.size), inUse_, used);
        idleBytes_ += block.size;
        // The smallest go first. The bound in bytes leaves one block, so that pictures larger than it are still
        // served from the pool.
        std::list<MemoryBlock> surplus;
        // With a bound of 64 MiB, idle blocks of 10, 30 and 40 MiB lose the first two, which
        // leaves 40.
        while (free_.size() > maxBlocks_ || (idleBytes_ > maxIdleBytes_ && free_.size() > 1)) {
            idleBytes_ -= free_.front().size;
            surplus.splice(surplus.end(), free_, free_.begin());
        }
        lock.unlock();
        for (const MemoryBlock& dropped : surplus)
            PlainMemoryAllocator::free(dropped);
        return true;
    }

private:
    std::list<MemoryBlock>::iterator firstFreeOfAtLeast(uint64_t size)
    {
        return std::ranges::lower_bound(free_, size, {}, &MemoryBlock::size);
    }

    const uint64_t maxBlocks_;
    const uint64_t maxIdleBytes_;
    const uint64_t granule_;
    uint64_t idleBytes_ = 0;
    std::mutex mutex_;
    std::list<MemoryBlock> inUse_;
    /// By size; among equals the last to come back, which is likeliest to be in the cache, is first.
    std::list<MemoryBlock> free_;
};

} // namespace

MemoryRoutines alignedMemoryRoutines()
{
    return {allocateAligned, freeAligned};
}

IPtr<IMemoryAllocator> createMemoryAllocator(uint64_t maxBlocks, const BlockShape& shape,
                                             const MemoryRoutines& routines, uint64_t maxIdleBytes)
{
    if (!routines.allocate || !routines.free)
        return nullptr;
    if (maxBlocks == 0)
        return makeObject<PlainMemoryAllocator>(shape.alignment, routines);
    // The rounding mask only works for a power of two; 0 is let through because the pool takes it
    // as 1.
    if (shape.granule != 0 && !std::has_single_bit(shape.granule))
        return nullptr;
    return makeObject<PooledMemoryAllocator>(maxBlocks, shape, routines, maxIdleBytes);
}

IPtr<IMemoryAllocator> createPlainAllocator()
{
    return createMemoryAllocator(0, {kCacheLine});
}

IPtr<IMemoryAllocator> createFramePool()
{
    return createMemoryAllocator(10, {kCacheLine});
}

IPtr<IMemoryAllocator> createSamplePool()
{
    return createMemoryAllocator(16, {kCacheLine, 16384});
}

} // namespace Tollerwyn::Video
