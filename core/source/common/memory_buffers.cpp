/*
 * Puts allocated memory behind a lock and gives scoped access to it. A view locks its buffer when
 * made, copies the pointer and size, and unlocks when destroyed; the planar image hands such views
 * out and uses one itself to learn its plane's size.
 */
#include "core/source/common/memory_buffers.h"

namespace Tollerwyn::Video {

IPtr<ILockableBuffer> AllocatedMemoryBuffer::create(IMemoryBlock* request, IMemoryAllocator* allocator)
{
    if (!request)
        return nullptr;
    AllocatedBlock block(allocator, request->size(), request->alignment());
    return block ? makeObject<AllocatedMemoryBuffer>(std::move(block), request->size()) : nullptr;
}

Result AllocatedMemoryBuffer::lock()
{
    locked_ = true;
    return Result::Ok;
}

Result AllocatedMemoryBuffer::unlock()
{
    locked_ = false;
    return Result::Ok;
}

LockedBufferView::LockedBufferView(ILockableBuffer* source) : source_(source)
{
    if (source_ && source_->lock() == Result::Ok) {
        // The data is asked for after the lock, since an unlocked AllocatedMemoryBuffer answers an
        // empty block.
        const MemoryBlock block = source_->data();
        data = block.data;
        size = block.size;
    }
}

LockedBufferView::~LockedBufferView()
{
    if (source_)
        source_->unlock();
}

LockedBufferView* PlanarBufferImage::lock()
{
    return makeObject<LockedBufferView>(buffer_.get()).take();
}

std::vector<PlaneLayout> PlanarBufferImage::planeLayout()
{
    const LockedBufferView view(buffer_.get());
    if (!view.data)
        return {};
    return {{0, static_cast<uint32_t>(frameCount_), static_cast<uint32_t>(view.size)}};
}

} // namespace Tollerwyn::Video
