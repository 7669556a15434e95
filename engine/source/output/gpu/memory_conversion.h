#pragma once

#include "engine/source/output/gpu/gpu_output_converter.h"
#include "graphics/transfer/parallel_transfer.h"

namespace Tollerwyn::Video {

/// The whole way from a drawing to pixels in memory: a converter, its output and the transfer out of that.
/// One thread at a time may use it.
class MemoryConversion {
public:
    /// The device produces the row if it can; else it draws BGRA, which the processor converts with `matrix`. Null if
    /// neither works.
    static std::unique_ptr<MemoryConversion> create(IHostGraphics* graphics, Size size, PixelRow row,
                                                    ConversionOptions options, const ColorMatrix& matrix);

    /// When it is no longer usable, make a new conversion.
    GpuOutputConverter& converter() { return *converter_; }

    /// Has the request draw, and leaves the picture in planes of the conversion's row. True only if it is there; after
    /// a failed draw the planes are untouched.
    bool render(IDrawRequest& request, ColorCodes colorCodes, const Graphics::MemPlaneList& destination);

private:
    std::unique_ptr<GpuOutputConverter> converter_;
    IPtr<IPlaneImage> output_;
    TransferFunction transfer_;
};

} // namespace Tollerwyn::Video
