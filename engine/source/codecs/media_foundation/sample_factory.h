#pragma once

#include "core/source/common/memory_allocator.h"
#include "engine/source/codecs/media_foundation/sample.h"
#include "engine/source/codecs/media_foundation/video_frame.h"

namespace Tollerwyn::Video {

/// The two kinds of memory that a sample factory draws on.
enum class MemorySlot { Buffers, Frames };

/// Makes Media Foundation samples and buffers over our own memory, aligned to 64 bytes at most; each operation answers
/// null on failure. As made it keeps no memory. It belongs to one thread, but what it makes may outlive it on any.
class MediaFoundationSampleFactory final : public Implements<IImageAllocator> {
public:
    /// This pool rounds sizes up. Since unlocking a sample makes its capacity its length, it does not suit samples
    /// that are filled through `IMediaSample::getBuffer`.
    void addBufferPool() { bufferMemory_ = createSamplePool(); }
    void addFramePool() { frameMemory_ = createFramePool(); }

    /// Its length starts at 0, or at `size`.
    Platform::ComPtr<IMFMediaBuffer> createBuffer(uint64_t size, uint32_t alignment, MemorySlot slot, bool startEmpty);
    /// With one buffer, whose length starts at 0, or at its capacity.
    Platform::ComPtr<IMFSample> createSample(uint64_t size, uint32_t alignment, MemorySlot slot, bool startEmpty);
    Platform::ComPtr<IMFSample> createSampleForRequest(IMemoryBlock& request);

    /// A frame in the sample's one and only buffer.
    static IPtr<IMediaSample> wrapSample(Platform::ComPtr<IMFSample> sample, const FrameDescription& description,
                                         FrameLockMode mode);
    /// A copy of a frame, in the memory for frames.
    IPtr<IMediaSample> frameFromSampleWithFactory(IMediaSample* frame);

    IMediaSample* allocateFrame(ISampleTiming*, IMediaAttributes*, IFrameRequest*) override { return nullptr; }
    /// The timing must have all four values.
    IMediaSample* allocateBuffer(ISampleTiming* timing, IMediaAttributes* attributes, IMemoryBlock* request) override;
    IMediaSample* wrapImage(ISampleTiming*) override { return nullptr; }

private:
    IMemoryAllocator* memory(MemorySlot slot) const
    {
        return (slot == MemorySlot::Frames ? frameMemory_ : bufferMemory_).get();
    }

    IPtr<IMemoryAllocator> bufferMemory_ = createPlainAllocator();
    IPtr<IMemoryAllocator> frameMemory_ = bufferMemory_;
};

} // namespace Tollerwyn::Video
