#include "host/png_encoder.h"

#include <spng.h>

#include <cstdlib>
#include <memory>

namespace Tollerwyn::Host {

std::vector<uint8_t> encodePng(std::span<const uint8_t> rgb, Video::Size size)
{
    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!context)
        return {};
    // zlib's fastest level with the filter of the previous pixel: about as small as a full search, at a sixth of the
    // time.
    spng_ihdr header{.width = static_cast<uint32_t>(size.width),
                     .height = static_cast<uint32_t>(size.height),
                     .bit_depth = 8,
                     .color_type = SPNG_COLOR_TYPE_TRUECOLOR};
    if (spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1) != 0 ||
        spng_set_option(context.get(), SPNG_IMG_COMPRESSION_LEVEL, 1) != 0 ||
        spng_set_option(context.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB) != 0 ||
        spng_set_ihdr(context.get(), &header) != 0 ||
        spng_encode_image(context.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0)
        return {};
    size_t length = 0;
    int error = 0;
    const std::unique_ptr<uint8_t, decltype(&std::free)> png(
        static_cast<uint8_t*>(spng_get_png_buffer(context.get(), &length, &error)), std::free);
    if (!png || error != 0)
        return {};
    return {png.get(), png.get() + length};
}

} // namespace Tollerwyn::Host
