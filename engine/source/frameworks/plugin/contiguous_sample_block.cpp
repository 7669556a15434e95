/*
 * Gives a sample's bytes a second shape, so that a buffer list can be used as one block and a
 * block as a list. inShape wraps a source only if it lacks the wanted shape, and the wrapper then
 * holds either list_ or block_, never both. Locking takes the source's lock and fills current_,
 * and unlocking gives the lock back and clears it, so a view lasts only from one to the other.
 */
#include "engine/source/frameworks/plugin/contiguous_sample_block.h"

#include "core/source/common/value_objects.h"

namespace Tollerwyn::Video {
namespace {

/// Wraps either shape and has both, so that a sample from a host's reader reaches a host's decoder as it came.
class ContiguousSampleBlock final : public Implements<IBufferList, ILockableBuffer> {
public:
    explicit ContiguousSampleBlock(IBufferList* list) : list_(list) {}
    explicit ContiguousSampleBlock(ILockableBuffer* block) : block_(block) {}

    Result lockBuffers(const MemoryBlock** buffers, uint64_t* count) override
    {
        // A wrapped list is passed through with its own buffers, so nothing is joined and current_
        // is not touched.
        if (list_)
            return list_->lockBuffers(buffers, count);
        if (!buffers || !count)
            return Result::InvalidArgument;
        if (lock() != Result::Ok)
            return Result::Failed;
        *buffers = &current_;
        *count = 1;
        return Result::Ok;
    }

    void unlockBuffers() override { unlock(); }

    // Refused while current_ points to data, before the source is touched, so locks do not nest.
    Result lock() override { return okIf(!current_.data && (list_ ? lockList() : lockBlock())); }

    Result unlock() override
    {
        if (list_)
            list_->unlockBuffers();
        else
            block_->unlock();
        current_ = {};
        return Result::Ok;
    }

    MemoryBlock data() override { return current_; }
    MemoryBlock capacity() override { return current_; }

private:
    bool lockBlock()
    {
        if (block_->lock() != Result::Ok)
            return false;
        current_ = block_->data();
        return true;
    }

    bool lockList()
    {
        const MemoryBlock* buffers = nullptr;
        uint64_t count = 0;
        if (list_->lockBuffers(&buffers, &count) != Result::Ok)
            return false;
        if (buffers && guarded(false, [&] { return present({buffers, count}); }))
            return true;
        // lock() reports failure here, so the caller will not unlock; the list's lock must be
        // given back now.
        list_->unlockBuffers();
        return false;
    }

    bool present(std::span<const MemoryBlock> buffers)
    {
        uint64_t size = 0;
        for (const MemoryBlock& buffer : buffers) {
            // Comparing with the room that is left avoids overflow in the sum: at 4294967290
            // bytes, 5 more fit and 6 are refused. A null pointer passes only with size 0.
            if ((!buffer.data && buffer.size > 0) || buffer.size > UINT32_MAX - size)
                return false;
            size += buffer.size;
        }
        // The joined copy outlives the unlock, and later locks present it again without copying.
        if (buffers.size() > 1 && joined_.empty()) {
            joined_.reserve(size);
            for (const MemoryBlock& buffer : buffers)
                joined_.insert(joined_.end(), buffer.data, buffer.data + buffer.size);
        }
        // A single buffer is shown in place; an empty list gives a block of size 0.
        current_ = buffers.size() == 1 ? buffers.front() : MemoryBlock{joined_.data(), joined_.size()};
        return true;
    }

    const IPtr<IBufferList> list_;
    const IPtr<ILockableBuffer> block_;
    MemoryBlock current_;
    std::vector<uint8_t> joined_;
};

template <class Shape, class Source>
IPtr<Shape> inShape(Source* source)
{
    // A null source ends here too, so the wrapper is made only around a real object.
    if (auto itself = query<Shape>(source); itself || !source)
        return itself;
    return makeObject<ContiguousSampleBlock>(source);
}

} // namespace

IPtr<IBufferList> asBufferList(ILockableBuffer* block)
{
    return inShape<IBufferList>(block);
}

IPtr<ILockableBuffer> asContiguousBlock(IBufferList* list)
{
    return inShape<ILockableBuffer>(list);
}

IPtr<IDataBlob> blobFromBuffers(IBufferList& list)
{
    const MemoryBlock* buffers = nullptr;
    uint64_t count = 0;
    if (list.lockBuffers(&buffers, &count) != Result::Ok)
        return nullptr;
    IPtr<IDataBlob> blob;
    // The count is tested first, so the entry is read only if there is one. The blob must be made
    // before the unlock, while the list's bytes are held.
    if (count == 1 && buffers->size > 0)
        blob = makeObject<DataBlob>(buffers->data, buffers->size);
    list.unlockBuffers();
    return blob;
}

} // namespace Tollerwyn::Video
