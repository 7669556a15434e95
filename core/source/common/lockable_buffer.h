#pragma once

#include "morvelt/iptr.h"
#include "morvelt/memory_block.h"

#include <vector>

namespace Tollerwyn::Video {

class LockedBufferView;

/// Memory that can be reached while it is locked; unlocked, both blocks are empty.
struct ILockableBuffer : IUnknown {
    static constexpr InterfaceId<ILockableBuffer> iid{"C59F9CBE-1C8E-2446-9A20-14F29C8F8EE2"};

    virtual Result lock() = 0;
    virtual Result unlock() = 0;
    /// The bytes in use.
    virtual MemoryBlock data() = 0;
    /// All the bytes that may be written.
    virtual MemoryBlock capacity() = 0;
};

/// Where one plane lies in an IBufferImage.
struct PlaneLayout {
    uint64_t offset = 0;
    uint32_t frames = 0;
    uint32_t bytes = 0;
};

/// A block of sound, compressed or not, in lockable memory.
struct IBufferImage : IUnknown {
    static constexpr InterfaceId<IBufferImage> iid{"7B15D9B6-0A89-C942-B449-DF1861F16A8D"};

    /// A frame is one sample of each channel.
    virtual int64_t frameCount() = 0;
    virtual uint64_t planeCount() = 0;
    /// An owned view of all the memory. Release it before the block, and hold one at a time.
    virtual LockedBufferView* lock() = 0;
    /// The same for one plane; null unless the index is below the count.
    virtual LockedBufferView* lockPlane(uint32_t index) = 0;
    virtual std::vector<PlaneLayout> planeLayout() = 0;
};

} // namespace Tollerwyn::Video
