#pragma once

#include "core/source/common/frame_request.h"
#include "core/source/common/image_frame.h"
#include "core/source/common/memory_allocator.h"

namespace Tollerwyn::Video {

/// Makes the frames and samples of a reader, codec or filter; each operation answers null on failure. As made it keeps
/// no memory. Once its owner has chosen the pools, any thread may use it.
class MemoryBlockAllocator final : public Implements<IImageAllocator> {
public:
    /// Each replaces the pool that it had.
    void ensureFramePool() { frameMemory_ = createFramePool(); }
    void ensureSamplePool() { sampleMemory_ = createSamplePool(); }

    IPtr<IVideoImage> allocateImageFrame(IFrameRequest* request);
    IPtr<IMediaSample> allocateDecodedFrame(ISampleTiming* timing, IFrameRequest* request);
    IPtr<ILockableBuffer> allocateSampleBuffer(uint64_t size);

    IMediaSample* allocateFrame(ISampleTiming* timing, IMediaAttributes* attributes, IFrameRequest* request) override;
    IMediaSample* allocateBuffer(ISampleTiming* timing, IMediaAttributes* attributes, IMemoryBlock* request) override;
    IMediaSample* wrapImage(ISampleTiming* timing) override;

private:
    IPtr<IMemoryAllocator> frameMemory_ = createPlainAllocator();
    IPtr<IMemoryAllocator> sampleMemory_ = frameMemory_;
};

} // namespace Tollerwyn::Video
