#pragma once

#include "core/source/common/media_sample.h"
#include "morvelt/media_attributes.h"

namespace Tollerwyn::Video {

/// One stage that a decoded frame passes through.
struct IImageFilter : IUnknown {
    static constexpr InterfaceId<IImageFilter> iid{"11E74FFA-7097-4044-A46A-7215343F5138"};

    /// The owned result, or null on failure. The input stays the caller's.
    virtual IMediaSample* process(IMediaSample* frame) = 0;
    /// What the stage produces. Owned, or null.
    virtual IMediaAttributes* getOutputAttributes() = 0;
};

} // namespace Tollerwyn::Video
