/*
 * Creates native buffers and samples over memory from one of two allocators, chosen by slot, and
 * wraps them as the engine's media samples. Buffers come from createFrameMediaBuffer, whose blocks
 * may be larger than requested, so length and capacity can differ. Until a pool is added, both
 * slots share one plain allocator.
 */
#include "engine/source/codecs/media_foundation/sample_factory.h"

#include "engine/source/codecs/media_foundation/frame_media_buffer.h"
#include "graphics/transfer/frame_from_sample.h"

namespace Tollerwyn::Video {

using Platform::ComPtr;

ComPtr<IMFMediaBuffer> MediaFoundationSampleFactory::createBuffer(uint64_t size, uint32_t alignment, MemorySlot slot,
                                                                  bool startEmpty)
{
    auto buffer = createFrameMediaBuffer(memory(slot), size, alignment, startEmpty);
    // A full buffer starts at the block's size, so it is cut back here: 1000 bytes asked for in a
    // block of 1024 give a length of 1000. createSample does not do this and would leave 1024.
    if (buffer && !startEmpty)
        buffer->SetCurrentLength(static_cast<DWORD>(size));
    return buffer;
}

ComPtr<IMFSample> MediaFoundationSampleFactory::createSample(uint64_t size, uint32_t alignment, MemorySlot slot,
                                                             bool startEmpty)
{
    const auto buffer = createFrameMediaBuffer(memory(slot), size, alignment, startEmpty);
    ComPtr<IMFSample> sample;
    if (!buffer || FAILED(MFCreateSample(sample.put())) || FAILED(sample->AddBuffer(buffer.get())))
        return nullptr;
    return sample;
}

// The length stays 0 until someone sets it; unlocking a MediaFoundationSampleLock raises it to the
// capacity.
ComPtr<IMFSample> MediaFoundationSampleFactory::createSampleForRequest(IMemoryBlock& request)
{
    return createSample(request.size(), request.alignment(), MemorySlot::Buffers, true);
}

IPtr<IMediaSample> MediaFoundationSampleFactory::wrapSample(ComPtr<IMFSample> sample,
                                                            const FrameDescription& description, FrameLockMode mode)
{
    DWORD count = 0;
    ComPtr<IMFMediaBuffer> buffer;
    // The frame is laid over a single buffer, so a sample with none or with several is refused.
    if (!sample || FAILED(sample->GetBufferCount(&count)) || count != 1 ||
        FAILED(sample->GetBufferByIndex(0, buffer.put())))
        return nullptr;
    const auto image = createMediaFoundationVideoFrame(std::move(buffer), description, mode);
    return makeObject<MediaFoundationSample>(std::move(sample), image.get());
}

IPtr<IMediaSample> MediaFoundationSampleFactory::frameFromSampleWithFactory(IMediaSample* frame)
{
    // Without addFramePool the copy comes from the plain allocator that the buffers start with.
    return frameFromSample(frame, memory(MemorySlot::Frames));
}

IMediaSample* MediaFoundationSampleFactory::allocateBuffer(ISampleTiming* timing, IMediaAttributes*,
                                                           IMemoryBlock* request)
{
    const SampleTimes times = timesOf(timing);
    // Incomplete times or a missing request give null before any memory is taken.
    auto sample = request && times.isComplete() ? createSampleForRequest(*request) : nullptr;
    // take() gives up the reference, so the caller owns the returned sample and has to release it.
    return sample ? makeObject<MediaFoundationSample>(std::move(sample), times).take() : nullptr;
}

} // namespace Tollerwyn::Video
