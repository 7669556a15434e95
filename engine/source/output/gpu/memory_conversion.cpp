/*
 * Draws into an image of the device, maps that image and transfers its planes to the caller's
 * memory. create() settles once which row the device produces, and render() then reuses the same
 * output image for every picture.
 */
#include "engine/source/output/gpu/memory_conversion.h"

#include "sample/source/video/plane_lock.h"

namespace Tollerwyn::Video {

std::unique_ptr<MemoryConversion> MemoryConversion::create(IHostGraphics* graphics, Size size, PixelRow row,
                                                           ConversionOptions options, const ColorMatrix& matrix)
{
    const auto through = [&](PixelRow deviceRow) {
        auto made = std::make_unique<MemoryConversion>();
        made->transfer_ = ParallelTransfer::select({deviceRow, matrix, row, matrix});
        made->converter_ = made->transfer_ ? createConverter(graphics, size, deviceRow, options) : nullptr;
        made->output_ = made->converter_ ? made->converter_->getOutput() : nullptr;
        return made->output_ ? std::move(made) : nullptr;
    };
    // Bgra is left out here because the fallback tries it anyway. A failure at any step of the
    // direct way also leads to the fallback.
    auto direct = row != PixelRow::Bgra && canConvert(graphics, row) ? through(row) : nullptr;
    return direct ? std::move(direct) : through(PixelRow::Bgra);
}

bool MemoryConversion::render(IDrawRequest& request, ColorCodes colorCodes, const Graphics::MemPlaneList& destination)
{
    converter_->setColourDescription(colorCodes);
    if (converter_->draw(output_.get(), request) != Result::Ok)
        return false;
    PlaneLock source(*output_, Graphics::PlaneAccess::Read);
    // The lock's result goes through check(), so a device lost while mapping makes the converter
    // unusable. The planes are touched only after that.
    return converter_->check(source.result()) == Result::Ok &&
           transfer_(source.planes(), destination) == ResultCode::Ok && source.unlock();
}

} // namespace Tollerwyn::Video
