#include "engine/source/codecs/converters/sequence_parameter_set.h"

#include "engine/source/codecs/converters/nal_bit_reader.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

/// The profiles whose sets state the chroma format, the bit depths and the scaling lists.
constexpr std::array<uint32_t, 13> kHighProfiles{100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};

constexpr uint32_t kMonochrome = 0;
constexpr uint32_t kChroma444 = 3;

/// Only for its length: each delta moves the scale on, and a scale of zero ends the list.
bool skipScalingList(NalBitReader& reader, int size)
{
    int32_t last = 8;
    int32_t next = 8;
    for (int entry = 0; entry < size && next != 0; ++entry) {
        const std::optional<int32_t> delta = reader.signedNumber();
        if (!delta)
            return false;
        next = ((last + *delta) % 256 + 256) % 256;
        last = next == 0 ? last : next;
    }
    return true;
}

/// The chroma format, or none if the fields end first.
std::optional<uint32_t> readHighProfileFields(NalBitReader& reader, bool& separatePlanes)
{
    const std::optional<uint32_t> chroma = reader.number();
    if (!chroma || *chroma > kChroma444)
        return std::nullopt;
    separatePlanes = *chroma == kChroma444 && reader.bit().value_or(false);
    reader.number(); // Bit depths of luma and chroma, and the lossless bypass.
    reader.number();
    reader.bit();
    if (reader.bit() == true) {
        for (int list = 0; list < (*chroma == kChroma444 ? 12 : 8); ++list) {
            if (reader.bit() == true && !skipScalingList(reader, list < 6 ? 16 : 64))
                return std::nullopt;
        }
    }
    return chroma;
}

bool skipPictureOrderFields(NalBitReader& reader)
{
    constexpr uint32_t kLongestCycle = 255;
    const std::optional<uint32_t> type = reader.number();
    if (type == 0)
        return reader.number().has_value();
    if (type == 1) {
        reader.bit();
        reader.signedNumber();
        reader.signedNumber();
        const std::optional<uint32_t> cycle = reader.number();
        if (!cycle || *cycle > kLongestCycle)
            return false;
        for (uint32_t frame = 0; frame < *cycle; ++frame)
            reader.signedNumber();
    }
    return type.has_value() && *type <= 2;
}

/// The aspect, the overscan and the video signal, as far as the colour description.
void readUsability(NalBitReader& reader, SequenceParameterSet& set)
{
    constexpr uint32_t kExtendedAspect = 255;
    if (reader.bit() == true && reader.bits(8) == kExtendedAspect)
        reader.bits(32);
    if (reader.bit() == true)
        reader.bit();
    if (reader.bit() != true)
        return;
    reader.bits(3); // The video format.
    const std::optional<bool> fullRange = reader.bit();
    const std::optional<bool> described = reader.bit();
    const std::optional<uint32_t> codes = described == true ? reader.bits(24) : std::nullopt;
    if (!fullRange || !described)
        return;
    set.fullRange = *fullRange;
    if (codes) {
        set.colorDescription = {static_cast<uint8_t>(*codes >> 16), static_cast<uint8_t>(*codes >> 8),
                                static_cast<uint8_t>(*codes)};
    }
}

} // namespace

std::optional<SequenceParameterSet> parseSequenceParameterSet(ByteReader::Bytes unit)
{
    NalBitReader reader(unit);
    const std::optional<uint32_t> profile = reader.bits(8);
    reader.bits(16); // Constraints and level.
    reader.number(); // The set's id.
    bool separatePlanes = false;
    std::optional<uint32_t> chroma = 1;
    if (profile && std::ranges::find(kHighProfiles, *profile) != kHighProfiles.end())
        chroma = readHighProfileFields(reader, separatePlanes);
    if (!profile || !chroma)
        return std::nullopt;
    reader.number(); // The frame number's width.
    if (!skipPictureOrderFields(reader))
        return std::nullopt;
    reader.number(); // Reference frames, and whether frame numbers may leap.
    reader.bit();
    const std::optional<uint32_t> widthInBlocks = reader.number();
    const std::optional<uint32_t> heightInUnits = reader.number();
    const std::optional<bool> framesOnly = reader.bit();
    if (framesOnly == false)
        reader.bit();
    reader.bit();                   // How B-pictures predict motion.
    std::array<uint32_t, 4> crop{}; // Left, right, top and bottom.
    if (reader.bit() == true) {
        for (uint32_t& edge : crop)
            edge = reader.number().value_or(UINT32_MAX);
    }
    const std::optional<bool> usable = reader.bit();
    if (!widthInBlocks || !heightInUnits || !framesOnly || !usable)
        return std::nullopt;

    // A crop counts in samples of chroma, and in pairs of lines for fields.
    const bool hasChroma = *chroma != kMonochrome && !separatePlanes;
    const int64_t cropWidth = hasChroma && *chroma != kChroma444 ? 2 : 1;
    const int64_t cropHeight = (hasChroma && *chroma == 1 ? 2 : 1) * (*framesOnly ? 1 : 2);
    const int64_t width = (int64_t{*widthInBlocks} + 1) * 16 - cropWidth * (int64_t{crop[0]} + crop[1]);
    const int64_t height =
        (int64_t{*heightInUnits} + 1) * 16 * (*framesOnly ? 1 : 2) - cropHeight * (int64_t{crop[2]} + crop[3]);
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return std::nullopt;
    SequenceParameterSet set{.picture = {static_cast<int32_t>(width), static_cast<int32_t>(height)}};
    if (*usable)
        readUsability(reader, set);
    return set;
}

} // namespace Tollerwyn::Video
