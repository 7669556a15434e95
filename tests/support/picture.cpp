/*
 * Builds picture planes in a given pixel layout, and fills them with repeatable noise. The
 * constructor fixes each plane's shape but leaves its address null; planes() puts in the addresses
 * at each call, so a copied or moved Picture answers pointers into its own bytes.
 */
#include "tests/support/picture.h"

#include "core/source/common/pixel_format_table.h"

#include <random>

namespace Tollerwyn::Test {

using namespace Video;

Picture::Picture(PixelRow row, Size size, uint32_t padding) : row_(row)
{
    const PixelLayout& layout = pixelLayout(row);
    // A row that ends inside a block still takes a whole one: 7 pixels in blocks of 6 give (7 + 5)
    // / 6 = 2.
    const uint32_t blocks = (size.width + layout.pixelsPerBlock - 1) / layout.pixelsPerBlock;
    const Size chroma{size.width / layout.xDivisor, size.height / layout.yDivisor};
    shape_.count = layout.planeCount;
    for (uint32_t i = 0; i < shape_.count; ++i) {
        const uint32_t element = layout.elementBytes(i);
        const auto [width, height] = i == 0 ? size : chroma;
        shape_[i] = {nullptr, padding + (i == 0 ? blocks * layout.bytesPerBlock : width * element), element, width,
                     height};
        bytes.emplace_back(size_t{shape_[i].rowBytes} * height, kUntouched);
    }
}

Picture Picture::noise(PixelRow row, Size size, uint32_t seed)
{
    const PixelLayout& layout = pixelLayout(row);
    const size_t highByte = layout.has(LayoutFlag::ByteSwapped) ? 0 : 1;
    Picture picture(row, size);
    std::minstd_rand random(seed);
    for (std::vector<uint8_t>& plane : picture.bytes) {
        for (size_t i = 0; i < plane.size(); ++i) {
            plane[i] = static_cast<uint8_t>(random() >> 8);
            // Clears the bits above the sample. At 10 bits the high byte moves down by 16 - 10 = 6
            // and keeps 2 bits, so no sample exceeds 1023.
            if (layout.has(LayoutFlag::LowBits) && i % 2 == highByte)
                plane[i] >>= 16 - layout.bitsPerComponent;
            if (row == PixelRow::V210 && i % 4 == 3)
                plane[i] >>= 2;
        }
    }
    return picture;
}

Graphics::MemPlaneList Picture::planes() const
{
    Graphics::MemPlaneList list = shape_;
    for (uint32_t i = 0; i < list.count; ++i)
        list[i].data = const_cast<uint8_t*>(bytes[i].data());
    return list;
}

} // namespace Tollerwyn::Test
