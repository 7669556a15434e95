#pragma once

#include "core/source/common/allocator_interfaces.h"
#include "morvelt/implements.h"
#include "morvelt/video_frame.h"

#include <mutex>

namespace Tollerwyn::Video {

/// For a host's decoder that supplies its own frames, or is only asked about a format: it allocates nothing.
class NullFrameAllocator : public Implements<IFrameAllocator> {
public:
    Result allocateFrame(PixelRow, const Size*, uint32_t, FrameAccess, IVideoFrame**) override
    {
        return Result::Unexpected;
    }
    /// Accepts the rows that have a host code.
    Result checkFormat(PixelRow row, PixelRow* supportedRow, bool* flag) override;
};

/// Makes pooled frames for a host's decoder, on whichever of its threads. They answer IVideoImage too.
class MemoryFrameAllocator final : public NullFrameAllocator {
public:
    /// Codes that describe anything override those that the decoder gives a frame.
    explicit MemoryFrameAllocator(ColorCodes colorCodes) : colorCodes_(colorCodes) {}

    Result allocateFrame(PixelRow row, const Size* size, uint32_t alignment, FrameAccess access,
                         IVideoFrame** frame) override;

private:
    IPtr<IMemoryAllocator> poolFor(PixelRow row, Size size, uint32_t alignment);

    const ColorCodes colorCodes_;
    std::mutex mutex_;
    IPtr<IMemoryAllocator> pool_;
    PixelRow poolRow_{};
    Size poolSize_;
    uint32_t poolAlignment_ = 0;
};

} // namespace Tollerwyn::Video
