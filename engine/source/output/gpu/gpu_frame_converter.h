#pragma once

#include "engine/source/output/gpu/memory_conversion.h"

namespace Tollerwyn::Video {

/// Draws into a frame in memory, in the frame's own layout and colours.
class GpuFrameConverter {
public:
    /// Never null; one that could not be set up fails to process.
    static std::unique_ptr<GpuFrameConverter> create(IHostGraphics* graphics, PixelRow row, Size size,
                                                     ColorCodes colorCodes);

    /// Null if it could not be set up.
    ITextureFactory* getTextureFactory() { return conversion_ ? &conversion_->converter() : nullptr; }
    /// True if the planes, which must be of the converter's size, hold what the request drew.
    bool process(IDrawRequest& request, const Graphics::MemPlaneList& destination);

private:
    Size size_;
    ColorCodes colorCodes_;
    std::unique_ptr<MemoryConversion> conversion_;
};

} // namespace Tollerwyn::Video
