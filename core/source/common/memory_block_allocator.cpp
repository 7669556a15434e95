/*
 * Builds images, samples and buffers on two allocators, one for pictures and one for sample data.
 * A sample with memory is made in two steps, the memory first and the frame around it second, and
 * a failure of the first answers null without trying the second.
 */
#include "core/source/common/memory_block_allocator.h"

#include "core/source/common/allocated_image.h"
#include "core/source/common/memory_buffers.h"

namespace Tollerwyn::Video {

IPtr<IVideoImage> MemoryBlockAllocator::allocateImageFrame(IFrameRequest* request)
{
    return allocateFrameForImage(request, frameMemory_.get());
}

IPtr<IMediaSample> MemoryBlockAllocator::allocateDecodedFrame(ISampleTiming* timing, IFrameRequest* request)
{
    const auto image = allocateImageFrame(request);
    return image ? makeImageFrameForSource(timing, image.get()) : nullptr;
}

IPtr<ILockableBuffer> MemoryBlockAllocator::allocateSampleBuffer(uint64_t size)
{
    MemoryBlockRequest request(size);
    return AllocatedMemoryBuffer::create(&request, sampleMemory_.get());
}

IMediaSample* MemoryBlockAllocator::allocateFrame(ISampleTiming* timing, IMediaAttributes*, IFrameRequest* request)
{
    // take() hands the reference to the caller, who gets a bare pointer and must release it.
    return allocateDecodedFrame(timing, request).take();
}

IMediaSample* MemoryBlockAllocator::allocateBuffer(ISampleTiming* timing, IMediaAttributes*, IMemoryBlock* request)
{
    const auto buffer = AllocatedMemoryBuffer::create(request, sampleMemory_.get());
    return buffer ? makeImageFrame(timing, buffer.get()).take() : nullptr;
}

IMediaSample* MemoryBlockAllocator::wrapImage(ISampleTiming* timing)
{
    return makeImageFrame(timing, nullptr).take();
}

} // namespace Tollerwyn::Video
