#pragma once

#include "core/source/common/mem_plane.h"
#include "morvelt/iptr.h"
#include "morvelt/pixel_format.h"

namespace Tollerwyn::Video {

/// Scales pictures of one pixel format, with a Lanczos filter of three lobes.
struct IImageScaler : IUnknown {
    static constexpr InterfaceId<IImageScaler> iid{"6A862827-3C95-4CD6-9223-76140115AE91"};

    /// False if it is set up already, and for sizes that are out of range or split a chroma sample.
    virtual bool setup(Size source, Size destination) = 0;
    virtual bool teardown() = 0;
    virtual bool process(const Graphics::MemPlaneList& source, const Graphics::MemPlaneList& destination) = 0;
};

/// Knows the scaler for each pixel format. No scaler changes the format.
struct IScalerRegistry : IUnknown {
    static constexpr InterfaceId<IScalerRegistry> iid{"9428E16D-79E9-4E03-B1D3-487946CF3510"};

    /// Owned, or null.
    virtual IImageScaler* createScaler(PixelFormat source, PixelFormat target) = 0;
    virtual bool canScale(PixelFormat source, PixelFormat target) = 0;
};

IPtr<IScalerRegistry> createScalerRegistry();
bool hasScalerForFormat(PixelFormat format);

} // namespace Tollerwyn::Video
