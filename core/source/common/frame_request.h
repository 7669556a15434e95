#pragma once

#include "core/source/common/allocator_interfaces.h"
#include "core/source/common/video_image.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

/// A request for a frame; usually a local that is lent to one call:
///
///     FrameRequest request({.pixelFormat = PixelFormat::Nv12, .codedSize = size});
class FrameRequest final : public Implements<IFrameRequest> {
public:
    struct Fields {
        PixelFormat pixelFormat = PixelFormat::None;
        Size codedSize;
        Size displaySize;   ///< Left empty, the image answers its coded size.
        Rect cleanAperture; ///< Likewise.
        ColorCodes colorCodes;
        uint32_t alignment = 0;
        uint64_t leastRowBytes = 0;
    };

    explicit FrameRequest(const Fields& values) : fields(values) {}

    /// What a frame just like this one takes.
    static Fields fieldsOf(IVideoImage& image)
    {
        const DisplayInfo display = image.displayInfo();
        return {image.pixelFormat(), image.size(), display.displaySize, display.aperture, image.colorCodes()};
    }

    uint64_t leastRowBytes() override { return fields.leastRowBytes; }
    Size codedSize() override { return fields.codedSize; }
    PixelFormat pixelFormat() override { return fields.pixelFormat; }
    uint32_t alignment() override { return fields.alignment; }
    Rect cleanAperture() override { return fields.cleanAperture; }
    Size displaySize() override { return fields.displaySize; }
    ColorCodes colorCodes() override { return fields.colorCodes; }

    Fields fields;
};

} // namespace Tollerwyn::Video
