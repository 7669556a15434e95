#pragma once

#include "morvelt/geometry.h"
#include "morvelt/pixel_format.h"
#include "morvelt/unknown.h"

#include <cstddef>

namespace Tollerwyn::Video {

/// For what a frame may be locked.
enum class FrameAccess : uint32_t { None = 0, Write = 1, Read = 2, ReadWrite = 3 };

constexpr bool allows(FrameAccess mask, FrameAccess wanted)
{
    return (static_cast<uint32_t>(mask) & static_cast<uint32_t>(wanted)) == static_cast<uint32_t>(wanted);
}

/// What a frame's producer says about it. The module reads the named fields and keeps the rest as it is.
struct FrameInfo {
    uint8_t reserved0[8]{};
    Rect cleanAperture;
    Size displaySize;
    /// A transform in 16.16 fixed point; the identity as made.
    int32_t displayMatrix[6]{65536, 0, 0, 65536, 0, 0};
    uint8_t reserved1[4]{};
    ColorCodes colorCodes;
    uint8_t reserved2[32]{};
};
static_assert(sizeof(FrameInfo) == 96 && offsetof(FrameInfo, cleanAperture) == 8 &&
              offsetof(FrameInfo, displaySize) == 24 && offsetof(FrameInfo, displayMatrix) == 32 &&
              offsetof(FrameInfo, colorCodes) == 60);

/// One plane of a locked frame. Width and height count the plane's own elements.
struct FramePlane {
    uint8_t* data = nullptr;
    uint64_t rowBytes = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};
static_assert(sizeof(FramePlane) == 24);

struct FramePlanes {
    uint64_t count = 0;
    FramePlane planes[4];
};
static_assert(sizeof(FramePlanes) == 104);

/// A frame as its producer, such as a host's decoder, sees it. Plane 1 of a three-plane layout is always Cb.
struct IVideoFrame : IUnknown {
    static constexpr InterfaceId<IVideoFrame> iid{"E7BBAC4E-B070-4683-B33D-166513B10329"};

    virtual Result getFormat(PixelRow* row, Size* size, FrameAccess* access) = 0;
    virtual Result setInfo(const FrameInfo* info) = 0;
    virtual Result getInfo(FrameInfo* info) = 0;
    virtual Result lock(FramePlanes* planes, bool write) = 0;
    virtual Result unlock() = 0;
};

/// Makes the frames that a host's decoder writes into.
struct IFrameAllocator : IUnknown {
    static constexpr InterfaceId<IFrameAllocator> iid{"79C44CDC-20B5-4F50-B0E8-60D91A6DBE31"};

    /// Stores an owned frame. `alignment` is that of the rows in bytes, or 0 for the module's choice.
    virtual Result allocateFrame(PixelRow row, const Size* size, uint32_t alignment, FrameAccess access,
                                 IVideoFrame** frame) = 0;
    virtual Result checkFormat(PixelRow row, PixelRow* supportedRow, bool* flag) = 0;
};

} // namespace Tollerwyn::Video
