#include "engine/source/codecs/jpeg/jpeg_sampling.h"

#include <algorithm>
#include <utility>

namespace Tollerwyn::Video {

namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kStartOfScan = 0xDA;

/// The frame headers of every coding process: C0 to CF, but for the Huffman and arithmetic tables and C8.
bool isFrameHeader(uint8_t code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

/// Markers that stand alone, without a length: the restarts, and TEM.
bool hasNoLength(uint8_t code)
{
    return (code >= 0xD0 && code <= 0xD7) || code == 0x01;
}

JpegSampling readFrameHeader(ByteReader& reader)
{
    reader.skip(2 + 1 + 4); // Length, precision, height and width.
    const uint8_t components = reader.u8();
    uint8_t factors[3] = {};
    for (uint8_t index = 0; index < components && index < 3; ++index) {
        reader.skip(1); // The component's id.
        factors[index] = reader.u8();
        reader.skip(1); // Its quantisation table.
    }
    if (!reader.ok())
        return JpegSampling::Unknown;
    // Factors of luma and chroma: 4:2:2 is also written as 2 x 2 over 1 x 2.
    constexpr std::pair<uint8_t, uint8_t> kDecodable[] = {{0x21, 0x11}, {0x22, 0x11}, {0x22, 0x12}};
    const bool isDecodable = components == 3 && factors[1] == factors[2] &&
                             std::ranges::find(kDecodable, std::pair(factors[0], factors[1])) != std::end(kDecodable);
    return isDecodable ? JpegSampling::Decodable : JpegSampling::Other;
}

} // namespace

JpegSampling readJpegSampling(ByteReader::Bytes picture)
{
    ByteReader reader(picture);
    if (reader.u8() != kMarker || reader.u8() != kStartOfImage)
        return JpegSampling::Unknown;
    while (reader.ok()) {
        if (reader.u8() != kMarker)
            return JpegSampling::Unknown;
        uint8_t code = reader.u8();
        while (code == kMarker && reader.ok()) // Fill bytes.
            code = reader.u8();
        if (isFrameHeader(code))
            return readFrameHeader(reader);
        if (code == kStartOfScan || !reader.ok())
            return JpegSampling::Unknown;
        if (!hasNoLength(code)) {
            const uint16_t length = reader.u16();
            reader.skip(length < 2 ? reader.rest().size() + 1 : length - 2u);
        }
    }
    return JpegSampling::Unknown;
}

} // namespace Tollerwyn::Video
