#pragma once

#include "morvelt/geometry.h"
#include "morvelt/memory_block.h"
#include "morvelt/pixel_format.h"

namespace Tollerwyn::Video {

/// Pixels in up to four planes. Lock it before asking for planes or row bytes.
struct IImageSource : IUnknown {
    static constexpr InterfaceId<IImageSource> iid{"01B1FAE4-FCE6-C042-B35B-611C07DA6BC8"};

    virtual Result lock() = 0;
    virtual Result unlock() = 0;
    /// Of plane 0, in pixels.
    virtual Size size() = 0;
    virtual PixelFormat pixelFormat() = 0;
    virtual uint32_t planeCount() = 0;
    /// Empty, like the row bytes, for a plane that the image does not have.
    virtual MemoryBlock readPlane(uint32_t plane) = 0;
    virtual MemoryBlock writePlane(uint32_t plane) = 0;
    virtual uint32_t rowBytes(uint32_t plane) = 0;
};

/// The part of an image that is shown, and the size at which it has square pixels.
struct DisplayInfo {
    Rect aperture;
    Size displaySize;
};

/// The way to every frame's pixels, with how to show them. An object answers IImageSource only if it says so itself:
/// that is how an image offers to be cropped.
struct IVideoImage : IImageSource {
    static constexpr InterfaceId<IVideoImage> iid{"E75CFE70-7EE8-4BEB-A9BF-1E19FFD83E3F"};
    static constexpr Uid secondIid{"291117E5-DFD8-A94D-A2A7-13AD0F96532E"};

    virtual DisplayInfo displayInfo() = 0;
    virtual ColorCodes colorCodes() = 0;
};

} // namespace Tollerwyn::Video
