#pragma once

#include "morvelt/unknown.h"

namespace Tollerwyn::Video {

/// A run of bytes. It does not own them.
struct MemoryBlock {
    uint8_t* data = nullptr;
    uint64_t size = 0;
};
static_assert(sizeof(MemoryBlock) == 16);

/// Bytes in one or more runs.
struct ISegmentList : IUnknown {
    static constexpr InterfaceId<ISegmentList> iid{"C042B55E-1CB1-4C21-A4B8-52355EB28741"};

    /// The array stays the list's.
    virtual Result getSegments(const MemoryBlock** segments, uint32_t* count) = 0;
    /// Ends the use of the segments.
    virtual Result releaseSegments() = 0;
};

} // namespace Tollerwyn::Video
