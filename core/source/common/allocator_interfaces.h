#pragma once

#include "morvelt/geometry.h"
#include "morvelt/memory_block.h"
#include "morvelt/pixel_format.h"

namespace Tollerwyn::Video {

struct IMediaAttributes;
struct IMediaSample;
struct ISampleTiming;

/// A source of raw memory.
struct IMemoryAllocator : IUnknown {
    static constexpr InterfaceId<IMemoryAllocator> iid{"FC9757DB-BE99-45F2-9BAE-E1A412336D08"};

    /// Empty on failure. The block may be larger than asked; alignment 0 is the allocator's own.
    virtual MemoryBlock allocate(uint64_t size, uint32_t alignment) = 0;
    virtual bool free(const MemoryBlock& block) = 0;
};

/// A request for a buffer. It owns no memory.
struct IMemoryBlock : IUnknown {
    static constexpr InterfaceId<IMemoryBlock> iid{"73523699-0791-BD4C-921F-BA90F6485D9C"};

    virtual uint64_t size() = 0;
    virtual uint32_t alignment() = 0;
};

/// A request for a frame.
struct IFrameRequest : IUnknown {
    static constexpr InterfaceId<IFrameRequest> iid{"4418D98A-E10C-7145-AC7D-582AB5A6EAAF"};

    virtual uint64_t leastRowBytes() = 0;
    virtual Size codedSize() = 0;
    virtual PixelFormat pixelFormat() = 0;
    /// Of the rows, in bytes; 0 for the processor's plane alignment.
    virtual uint32_t alignment() = 0;
    virtual Rect cleanAperture() = 0;
    virtual Size displaySize() = 0;
    virtual ColorCodes colorCodes() = 0;
};

/// Makes samples over new memory. Each operation answers an owned sample or null; `attributes` may be null.
struct IImageAllocator : IUnknown {
    static constexpr InterfaceId<IImageAllocator> iid{"3B4E6CF7-0034-E94D-8196-7D388588E42B"};

    virtual IMediaSample* allocateFrame(ISampleTiming* timing, IMediaAttributes* attributes,
                                        IFrameRequest* request) = 0;
    virtual IMediaSample* allocateBuffer(ISampleTiming* timing, IMediaAttributes* attributes,
                                         IMemoryBlock* request) = 0;
    /// A sample that is only its timing.
    virtual IMediaSample* wrapImage(ISampleTiming* timing) = 0;
};

} // namespace Tollerwyn::Video
