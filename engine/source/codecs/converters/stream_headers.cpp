#include "engine/source/codecs/converters/stream_headers.h"

#include "engine/source/codecs/converters/nal_bit_reader.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace Tollerwyn::Video {

namespace {

using Bytes = ByteReader::Bytes;

constexpr std::array<uint8_t, 3> kStartCodePrefix{0, 0, 1};

/// The bytes after the next start code's prefix from `from` on, beginning with the code's own byte; empty if none.
Bytes nextStartCode(Bytes bytes, size_t& from)
{
    const auto found = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                                   kStartCodePrefix.begin(), kStartCodePrefix.end());
    if (bytes.end() - found <= std::ssize(kStartCodePrefix))
        return {};
    from = static_cast<size_t>(found - bytes.begin()) + kStartCodePrefix.size();
    return bytes.subspan(from);
}

constexpr uint8_t kVisualObject = 0xB5;
constexpr uint8_t kFirstLayer = 0x20;
constexpr uint8_t kLastLayer = 0x2F;

/// The colours of the visual object's video signal, where it states them.
void readVisualObject(NalBitReader& reader, SequenceParameterSet& set)
{
    constexpr uint32_t kVideo = 1;
    constexpr uint32_t kStillTexture = 2;
    if (reader.bit() == true)
        reader.bits(7); // Its version and priority.
    const uint32_t type = reader.bits(4).value_or(0);
    if ((type == kVideo || type == kStillTexture) && reader.bit() == true)
        readVideoSignal(reader, set);
}

/// The size of a rectangular layer.
std::optional<Size> readVideoObjectLayer(NalBitReader& reader)
{
    constexpr uint32_t kExtendedAspect = 15;
    constexpr int kBufferFieldBits = 79;
    constexpr uint32_t kRectangular = 0;
    reader.bit();   // Whether each picture can be decoded alone.
    reader.bits(8); // The object type.
    if (reader.bit() == true)
        reader.bits(7); // The layer's version and priority.
    if (reader.bits(4) == kExtendedAspect)
        reader.bits(16);
    if (reader.bit() == true) {
        reader.bits(3); // Chroma format and low delay.
        if (reader.bit() == true)
            reader.skip(kBufferFieldBits);
    }
    if (reader.bits(2) != kRectangular)
        return std::nullopt;
    reader.bit();
    const std::optional<uint32_t> resolution = reader.bits(16);
    reader.bit();
    if (!resolution || *resolution == 0)
        return std::nullopt;
    if (reader.bit() == true) { // A fixed step between pictures, in as many bits as the resolution needs.
        int increment = 1;
        while (increment < 16 && (*resolution - 1) >> increment != 0)
            ++increment;
        reader.bits(increment);
    }
    reader.bit();
    const std::optional<uint32_t> width = reader.bits(13);
    reader.bit();
    const std::optional<uint32_t> height = reader.bits(13);
    if (!width || !height || *width == 0 || *height == 0)
        return std::nullopt;
    return Size{static_cast<int32_t>(*width), static_cast<int32_t>(*height)};
}

} // namespace

Bytes firstHevcSequenceParameterSet(Bytes record)
{
    constexpr size_t kFieldsSize = 22;
    constexpr uint8_t kSequenceParameterSet = 33;
    ByteReader reader(record);
    reader.skip(kFieldsSize);
    const uint8_t arrays = reader.u8();
    for (uint8_t array = 0; array < arrays && reader.ok(); ++array) {
        const uint8_t type = reader.u8() & 0x3F;
        const uint16_t units = reader.u16();
        for (uint16_t unit = 0; unit < units && reader.ok(); ++unit) {
            const Bytes bytes = reader.bytes(reader.u16());
            if (type == kSequenceParameterSet && reader.ok())
                return bytes;
        }
    }
    return {};
}

std::optional<SequenceParameterSet> parseVideoObjectLayer(Bytes configuration)
{
    SequenceParameterSet set;
    for (size_t at = 0;;) {
        const Bytes unit = nextStartCode(configuration, at);
        if (unit.empty())
            return std::nullopt;
        NalBitReader reader = NalBitReader::plain(unit.subspan(1));
        if (unit.front() == kVisualObject)
            readVisualObject(reader, set);
        if (unit.front() >= kFirstLayer && unit.front() <= kLastLayer) {
            const std::optional<Size> picture = readVideoObjectLayer(reader);
            if (!picture)
                return std::nullopt;
            set.picture = *picture;
            return set;
        }
    }
}

std::optional<Size> parseH263PictureSize(Bytes picture)
{
    constexpr uint32_t kStartCode = 0x20;
    constexpr uint32_t kCustom = 6;
    constexpr uint32_t kExtended = 7;
    constexpr std::array<Size, 6> kStandard{{{0, 0}, {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}}};
    NalBitReader reader = NalBitReader::plain(picture);
    const std::optional<uint32_t> start = reader.bits(22);
    reader.bits(8); // The picture's time.
    const std::optional<uint32_t> fixed = reader.bits(2);
    reader.bits(3); // Split screen, document camera and freeze release.
    std::optional<uint32_t> format = reader.bits(3);
    if (start != kStartCode || fixed != 2 || !format || *format == 0)
        return std::nullopt;
    if (*format != kExtended)
        return *format < kStandard.size() ? std::optional(kStandard[*format]) : std::nullopt;
    // Only an update of the optional fields names a size; the first picture of a stream has one.
    if (reader.bits(3) != 1)
        return std::nullopt;
    format = reader.bits(3);
    reader.bits(15); // The other optional modes.
    reader.bits(9);  // The picture's type and its mandatory modes.
    if (reader.bit() == true)
        reader.bits(2); // The sub-bitstream of continuous presence.
    if (!format || *format == 0 || *format == kExtended)
        return std::nullopt;
    if (*format != kCustom)
        return kStandard[*format];
    reader.bits(4); // The pixels' aspect.
    const std::optional<uint32_t> width = reader.bits(9);
    reader.bit();
    const std::optional<uint32_t> height = reader.bits(9);
    if (!width || !height || *height == 0)
        return std::nullopt;
    return Size{static_cast<int32_t>((*width + 1) * 4), static_cast<int32_t>(*height * 4)};
}

} // namespace Tollerwyn::Video
