#pragma once

#include "graphics/filter/image_filter.h"
#include "graphics/filter/image_filter_type.h"
#include "graphics/filter/image_scaler.h"

namespace Tollerwyn::Video {

/// Makes the filters for one type of work.
class ImageFilterKind {
public:
    virtual ~ImageFilterKind() = default;

    /// Null on failure.
    virtual IPtr<IImageFilter> createFilter(IUnknown* context, IMediaAttributes* source, IMediaAttributes* target) = 0;
    virtual ImageFilterType filterTypes() const = 0;
};

/// Makes filters that change the pixel format.
class ConversionFilterKind final : public ImageFilterKind {
public:
    IPtr<IImageFilter> createFilter(IUnknown* context, IMediaAttributes* source, IMediaAttributes* target) override;
    ImageFilterType filterTypes() const override { return ImageFilterType::Conversion; }
};

/// Makes filters that change the size.
class ScalingFilterKind final : public ImageFilterKind {
public:
    IPtr<IImageFilter> createFilter(IUnknown* context, IMediaAttributes* source, IMediaAttributes* target) override;
    ImageFilterType filterTypes() const override { return ImageFilterType::Scaling; }

private:
    IPtr<IScalerRegistry> registry_ = createScalerRegistry();
};

} // namespace Tollerwyn::Video
