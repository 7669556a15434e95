/*
 * Ties a frame size and its colour codes to a conversion that draws on the device and writes into
 * the caller's planes.
 */
#include "engine/source/output/gpu/gpu_frame_converter.h"

#include "sample/source/video/texture_transfer.h"

namespace Tollerwyn::Video {

std::unique_ptr<GpuFrameConverter> GpuFrameConverter::create(IHostGraphics* graphics, PixelRow row, Size size,
                                                             ColorCodes colorCodes)
{
    auto made = std::make_unique<GpuFrameConverter>();
    made->size_ = size;
    made->colorCodes_ = colorCodes;
    // Codes without a matrix leave conversion_ null, as a failed setup does; process() then
    // answers false without drawing.
    if (ColorMatrix matrix; colorMatrixFromCodes(matrix, colorCodes.matrix, colorCodes.range))
        made->conversion_ = MemoryConversion::create(graphics, size, row, textureColorCodeFor(colorCodes), matrix);
    return made;
}

bool GpuFrameConverter::process(IDrawRequest& request, const Graphics::MemPlaneList& destination)
{
    // The size is compared first, because the conversion was built for that one.
    return conversion_ && destination.count > 0 && destination[0].size() == size_ &&
           conversion_->render(request, colorCodes_, destination);
}

} // namespace Tollerwyn::Video
