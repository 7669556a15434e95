#include "host/png_encoder.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace Tollerwyn::Host {

std::vector<uint8_t> encodePng(std::span<const uint8_t> rgb, Video::Size size)
{
    // The filter of the previous pixel, in place of a trial of all five on every row.
    stbi_write_force_png_filter = 1;
    std::vector<uint8_t> png;
    const auto append = [](void* to, void* bytes, int length) {
        const auto* begin = static_cast<const uint8_t*>(bytes);
        static_cast<std::vector<uint8_t>*>(to)->insert(static_cast<std::vector<uint8_t>*>(to)->end(), begin,
                                                       begin + length);
    };
    if (!stbi_write_png_to_func(append, &png, size.width, size.height, 3, rgb.data(), 3 * size.width))
        return {};
    return png;
}

} // namespace Tollerwyn::Host
