#include "host/graphics/texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace Tollerwyn::Host {

namespace {

constexpr int32_t kLargestSide = 16384;

/// Turns 10-bit YCbCr into pixels.
class YCbCrDecoder {
public:
    explicit YCbCrDecoder(const TextureColorCode& code) : black_(code.limitedRange ? 64 : 0)
    {
        using Matrix = TextureColorCode::Matrix;
        const auto [kr, kb] = code.matrix == Matrix::Bt601    ? std::pair(0.299, 0.114)
                              : code.matrix == Matrix::Bt2020 ? std::pair(0.2627, 0.0593)
                                                              : std::pair(0.2126, 0.0722);
        const auto fixed = [](double value) { return static_cast<int>(std::lround(value * 255 * (1 << kBits))); };
        const double chroma = 1.0 / (code.limitedRange ? 896 : 1023);
        luma_ = fixed(1.0 / (code.limitedRange ? 876 : 1023));
        crToRed_ = fixed(2 * (1 - kr) * chroma);
        cbToBlue_ = fixed(2 * (1 - kb) * chroma);
        crToGreen_ = fixed(2 * kr * (1 - kr) / (1 - kr - kb) * chroma);
        cbToGreen_ = fixed(2 * kb * (1 - kb) / (1 - kr - kb) * chroma);
    }

    /// From samples in the order Cb Y Cr Y.
    void decodeRow(const uint16_t* samples, int32_t width, Argb* row) const
    {
        const auto level = [](int value) { return std::clamp(value >> kBits, 0, 255); };
        for (int32_t x = 0; x < width; ++x) {
            const uint16_t* pair = samples + x / 2 * 4;
            const int y = (samples[2 * x + 1] - black_) * luma_ + (1 << (kBits - 1));
            const int cb = pair[0] - 512;
            const int cr = pair[2] - 512;
            row[x] = opaque(level(y + cr * crToRed_), level(y - cr * crToGreen_ - cb * cbToGreen_),
                            level(y + cb * cbToBlue_));
        }
    }

private:
    static constexpr int kBits = 16;

    int black_;
    int luma_, crToRed_, cbToBlue_, crToGreen_, cbToGreen_;
};

uint32_t rowBytesOf(PixelRow row, int32_t width)
{
    if (row == PixelRow::V210)
        return (width + 5) / 6 * 16;
    return row == PixelRow::V216 ? (width + 1) / 2 * 8 : width * 4;
}

/// A row of 'v210' or 'v216' as 10-bit samples in the order in which both store them.
void unpackRow(PixelRow row, const uint8_t* bytes, size_t byteCount, uint16_t* samples)
{
    for (size_t offset = 0; offset + 4 <= byteCount; offset += 4) {
        uint32_t word;
        std::memcpy(&word, bytes + offset, sizeof word);
        if (row == PixelRow::V210) {
            *samples++ = word & 0x3FF;
            *samples++ = word >> 10 & 0x3FF;
            *samples++ = word >> 20 & 0x3FF;
        } else {
            *samples++ = word >> 6 & 0x3FF;
            *samples++ = word >> 22;
        }
    }
}

} // namespace

Result Texture::describeFor(Size size, PixelRow row, TextureDesc* description)
{
    if (!description || size.isEmpty() || std::max(size.width, size.height) > kLargestSide)
        return Result::InvalidArgument;
    const PixelRow taken = row == PixelRow::V210 || row == PixelRow::V216 ? row : PixelRow::Bgra;
    *description = {
        .width = size.width, .height = size.height, .rowBytes = rowBytesOf(taken, size.width), .row = taken};
    return Result::Ok;
}

Result Texture::create(const TextureDesc* description, TextureCensus census, IPlaneImage** texture)
{
    TextureDesc own;
    if (!description || !texture || describeFor(description->size(), description->row, &own) != Result::Ok ||
        !own.matches(*description))
        return Result::InvalidArgument;
    return guarded(Result::OutOfMemory, [&] {
        *texture = makeObject<Texture>(own, std::move(census)).take();
        return Result::Ok;
    });
}

Texture::Texture(const TextureDesc& description, TextureCensus census)
    : description_(description), bitmap_(description.size()), census_(std::move(census))
{}

Result Texture::map(uint8_t** data, uint64_t* size, uint32_t, uint32_t)
{
    TexturePlane plane;
    const Result result = lockPlanes(&plane, 1, true);
    *data = plane.data;
    *size = plane.rowBytes * plane.height;
    return result;
}

Result Texture::describe(TextureDesc* description)
{
    *description = description_;
    return Result::Ok;
}

Result Texture::lockPlanes(TexturePlane* planes, int32_t count, bool)
{
    if (count != 1)
        return Result::InvalidArgument;
    if (description_.row != PixelRow::Bgra)
        return Result::NotImplemented;
    *planes = {.bytesPerElement = sizeof(Argb),
               .rowBytes = bitmap_.rowBytes(),
               .data = reinterpret_cast<uint8_t*>(bitmap_.row(0)),
               .width = description_.width,
               .height = description_.height};
    return Result::Ok;
}

Result Texture::uploadPlanes(const TexturePlane* planes, int32_t count, const Rect* area)
{
    if (count != 1 || !area->isInside(description_.size()))
        return Result::InvalidArgument;
    const size_t byteCount = std::min<uint64_t>(rowBytesOf(description_.row, area->width), planes->rowBytes);
    const YCbCrDecoder decoder(colourCode_);
    std::vector<uint16_t> samples(2 * (static_cast<size_t>(area->width) + 6));
    for (int32_t y = 0; y < std::min(area->height, planes->height); ++y) {
        const uint8_t* bytes = planes->data + y * planes->rowBytes;
        Argb* row = bitmap_.row(area->y + y) + area->x;
        if (description_.row == PixelRow::Bgra) {
            std::memcpy(row, bytes, byteCount);
        } else {
            unpackRow(description_.row, bytes, byteCount, samples.data());
            decoder.decodeRow(samples.data(), area->width, row);
        }
    }
    return Result::Ok;
}

Result Texture::setColourCode(const TextureColorCode* code)
{
    colourCode_ = *code;
    return Result::Ok;
}

Result Texture::getColourCode(TextureColorCode* code)
{
    *code = colourCode_;
    return Result::Ok;
}

} // namespace Tollerwyn::Host
