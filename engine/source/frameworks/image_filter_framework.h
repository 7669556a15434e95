#pragma once

#include "engine/source/frameworks/framework.h"
#include "graphics/filter/filter_kind.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

/// Offers the module's own scaling and conversion to the filter manager. The source's "ImageFilterTypes" says which
/// of them are wanted. A frame is scaled before it is converted.
class ImageFilterFramework final : public Implements<IFilterFramework, IFrameworkProbe> {
public:
    Result probe(IUnknown* context, int32_t* score, IMediaAttributes* source, IMediaAttributes* target) override;
    IImageFilter* createFilter(IUnknown* context, IMediaAttributes* source, IMediaAttributes* target) override;

private:
    ScalingFilterKind scaling_;
    ConversionFilterKind conversion_;
};

} // namespace Tollerwyn::Video
