#include "engine/source/codecs/converters/sequence_parameter_set.h"

#include "engine/source/codecs/converters/nal_bit_reader.h"

#include <algorithm>
#include <vector>

namespace Tollerwyn::Video {

namespace {

/// The profiles whose sets state the chroma format, the bit depths and the scaling lists.
constexpr std::array<uint32_t, 13> kHighProfiles{100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};

constexpr uint32_t kMonochrome = 0;
constexpr uint32_t kChroma420 = 1;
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
    if (reader.bit() == true)
        readVideoSignal(reader, set);
}

/// The picture's size once a crop of those edges (left, right, top and bottom, in units of those sizes) is taken off.
std::optional<Size> croppedSize(int64_t width, int64_t height, const std::array<uint32_t, 4>& crop, int64_t unitWidth,
                                int64_t unitHeight)
{
    width -= unitWidth * (int64_t{crop[0]} + crop[1]);
    height -= unitHeight * (int64_t{crop[2]} + crop[3]);
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return std::nullopt;
    return Size{static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

// HEVC's sets.

constexpr int kMostSubLayers = 7;
constexpr uint32_t kMostReferenceSets = 64;
constexpr uint32_t kMostPicturesOfASet = 16;
constexpr uint32_t kLongestPictureOrderLsb = 16;

/// The profile, tier and level of the stream and of each of its sub-layers.
bool skipProfileTierLevel(NalBitReader& reader, uint32_t subLayers)
{
    constexpr int kProfileBits = 88;
    constexpr int kLevelBits = 8;
    if (!reader.skip(kProfileBits + kLevelBits))
        return false;
    std::array<std::optional<bool>, 2 * kMostSubLayers> present{};
    for (uint32_t layer = 0; layer < subLayers; ++layer) {
        present[2 * layer] = reader.bit();
        present[2 * layer + 1] = reader.bit();
    }
    // The flags have room for eight layers once there is more than one.
    constexpr int kFlagSlots = 8;
    if (subLayers > 0 && !reader.skip(2 * (kFlagSlots - static_cast<int>(subLayers))))
        return false;
    for (uint32_t layer = 0; layer < subLayers; ++layer) {
        if (!present[2 * layer] || !present[2 * layer + 1])
            return false;
        if ((*present[2 * layer] && !reader.skip(kProfileBits)) ||
            (*present[2 * layer + 1] && !reader.skip(kLevelBits)))
            return false;
    }
    return true;
}

bool skipHevcScalingLists(NalBitReader& reader)
{
    constexpr int kSizes = 4;
    constexpr int kMatrices = 6;
    for (int size = 0; size < kSizes; ++size) {
        for (int matrix = 0; matrix < kMatrices; matrix += size == 3 ? 3 : 1) {
            const std::optional<bool> predicted = reader.bit();
            if (!predicted)
                return false;
            if (!*predicted) {
                if (!reader.number())
                    return false;
                continue;
            }
            if (size > 1 && !reader.signedNumber())
                return false;
            for (int coefficient = 0; coefficient < std::min(64, 1 << (4 + 2 * size)); ++coefficient) {
                if (!reader.signedNumber())
                    return false;
            }
        }
    }
    return true;
}

/// The distances of a set's reference pictures before the picture and after it.
struct ReferenceSet {
    std::vector<int64_t> before; ///< Negative, nearest first.
    std::vector<int64_t> after;  ///< Positive, nearest first.
    size_t size() const { return before.size() + after.size(); }
};

/// A set that counts its pictures from the set before it.
std::optional<ReferenceSet> readPredictedSet(NalBitReader& reader, const ReferenceSet& previous)
{
    constexpr uint32_t kLongestDelta = 1 << 15;
    const std::optional<bool> negative = reader.bit();
    const std::optional<uint32_t> magnitude = reader.number();
    if (!negative || !magnitude || *magnitude >= kLongestDelta)
        return std::nullopt;
    const int64_t delta = (*negative ? -1 : 1) * (int64_t{*magnitude} + 1);
    // One flag pair for each picture of the previous set, in its order, and one for the previous picture itself.
    std::vector<bool> used(previous.size() + 1);
    for (size_t picture = 0; picture <= previous.size(); ++picture) {
        const std::optional<bool> current = reader.bit();
        const std::optional<bool> kept = current == false ? reader.bit() : current;
        if (!kept)
            return std::nullopt;
        used[picture] = *kept;
    }
    ReferenceSet set;
    const size_t own = previous.size();
    for (size_t picture = previous.after.size(); picture-- > 0;) {
        const int64_t distance = previous.after[picture] + delta;
        if (distance < 0 && used[previous.before.size() + picture])
            set.before.push_back(distance);
    }
    if (delta < 0 && used[own])
        set.before.push_back(delta);
    for (size_t picture = 0; picture < previous.before.size(); ++picture) {
        const int64_t distance = previous.before[picture] + delta;
        if (distance < 0 && used[picture])
            set.before.push_back(distance);
    }
    for (size_t picture = previous.before.size(); picture-- > 0;) {
        const int64_t distance = previous.before[picture] + delta;
        if (distance > 0 && used[picture])
            set.after.push_back(distance);
    }
    if (delta > 0 && used[own])
        set.after.push_back(delta);
    for (size_t picture = 0; picture < previous.after.size(); ++picture) {
        const int64_t distance = previous.after[picture] + delta;
        if (distance > 0 && used[previous.before.size() + picture])
            set.after.push_back(distance);
    }
    if (set.before.size() > kMostPicturesOfASet || set.after.size() > kMostPicturesOfASet)
        return std::nullopt;
    return set;
}

std::optional<ReferenceSet> readExplicitSet(NalBitReader& reader)
{
    const std::optional<uint32_t> before = reader.number();
    const std::optional<uint32_t> after = reader.number();
    if (!before || !after || *before > kMostPicturesOfASet || *after > kMostPicturesOfASet)
        return std::nullopt;
    ReferenceSet set;
    for (std::vector<int64_t>* side : {&set.before, &set.after}) {
        int64_t distance = 0;
        for (uint32_t picture = 0; picture < (side == &set.before ? *before : *after); ++picture) {
            const std::optional<uint32_t> step = reader.number();
            if (!step || !reader.bit())
                return std::nullopt;
            distance += int64_t{*step} + 1;
            side->push_back(side == &set.before ? -distance : distance);
        }
    }
    return set;
}

/// The short-term reference sets, which count their length only as each one is read from the one before.
bool skipReferenceSets(NalBitReader& reader)
{
    const std::optional<uint32_t> count = reader.number();
    if (!count || *count > kMostReferenceSets)
        return false;
    ReferenceSet previous;
    for (uint32_t index = 0; index < *count; ++index) {
        const std::optional<bool> predicted = index == 0 ? std::optional(false) : reader.bit();
        if (!predicted)
            return false;
        std::optional<ReferenceSet> set = *predicted ? readPredictedSet(reader, previous) : readExplicitSet(reader);
        if (!set)
            return false;
        previous = std::move(*set);
    }
    return true;
}

} // namespace

void readVideoSignal(NalBitReader& reader, SequenceParameterSet& set)
{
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

std::optional<SequenceParameterSet> parseHevcSequenceParameterSet(ByteReader::Bytes unit)
{
    constexpr size_t kHeaderSize = 2;
    constexpr uint32_t kMostLongTermPictures = 32;
    NalBitReader reader(unit, kHeaderSize);
    reader.bits(4); // The video parameter set's id.
    const std::optional<uint32_t> subLayers = reader.bits(3);
    reader.bit(); // Whether temporal ids nest.
    if (!subLayers || *subLayers >= kMostSubLayers || !skipProfileTierLevel(reader, *subLayers))
        return std::nullopt;
    reader.number(); // The set's id.
    const std::optional<uint32_t> chroma = reader.number();
    if (!chroma || *chroma > kChroma444)
        return std::nullopt;
    const bool separatePlanes = *chroma == kChroma444 && reader.bit().value_or(false);
    const std::optional<uint32_t> width = reader.number();
    const std::optional<uint32_t> height = reader.number();
    std::array<uint32_t, 4> crop{}; // Left, right, top and bottom.
    if (reader.bit() == true) {
        for (uint32_t& edge : crop)
            edge = reader.number().value_or(UINT32_MAX);
    }
    reader.number(); // Bit depths of luma and chroma.
    reader.number();
    const std::optional<uint32_t> orderLsbBits = reader.number();
    const std::optional<bool> layerOrdering = reader.bit();
    if (!width || !height || !orderLsbBits || *orderLsbBits > kLongestPictureOrderLsb - 4 || !layerOrdering)
        return std::nullopt;
    // The picture buffers, their reordering and latency, for each sub-layer or only for the highest.
    for (uint32_t layer = *layerOrdering ? 0 : *subLayers; layer <= *subLayers; ++layer) {
        reader.number();
        reader.number();
        reader.number();
    }
    constexpr int kBlockSizeFields = 6; // The sizes of coding and transform blocks, and their depths.
    for (int field = 0; field < kBlockSizeFields; ++field)
        reader.number();
    if (reader.bit() == true && reader.bit() == true && !skipHevcScalingLists(reader))
        return std::nullopt;
    reader.bit(); // Asymmetric motion partitions, and sample-adaptive offsets.
    reader.bit();
    if (reader.bit() == true) { // Coding by PCM samples.
        reader.bits(8);
        reader.number();
        reader.number();
        reader.bit();
    }
    if (!skipReferenceSets(reader))
        return std::nullopt;
    if (reader.bit() == true) {
        const std::optional<uint32_t> longTerm = reader.number();
        if (!longTerm || *longTerm > kMostLongTermPictures)
            return std::nullopt;
        for (uint32_t picture = 0; picture < *longTerm; ++picture) {
            reader.bits(static_cast<int>(*orderLsbBits) + 4);
            reader.bit();
        }
    }
    reader.bit(); // Temporal motion vectors, and strong intra smoothing.
    reader.bit();
    const std::optional<bool> usable = reader.bit();
    // A window counts in samples of chroma.
    const bool hasChroma = *chroma != kMonochrome && !separatePlanes;
    const std::optional<Size> picture = croppedSize(*width, *height, crop, hasChroma && *chroma != kChroma444 ? 2 : 1,
                                                    hasChroma && *chroma == kChroma420 ? 2 : 1);
    if (!usable || !picture)
        return std::nullopt;
    SequenceParameterSet set{.picture = *picture};
    if (*usable)
        readUsability(reader, set);
    return set;
}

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
    const int64_t cropHeight = (hasChroma && *chroma == kChroma420 ? 2 : 1) * (*framesOnly ? 1 : 2);
    const std::optional<Size> picture =
        croppedSize((int64_t{*widthInBlocks} + 1) * 16, (int64_t{*heightInUnits} + 1) * 16 * (*framesOnly ? 1 : 2),
                    crop, hasChroma && *chroma != kChroma444 ? 2 : 1, cropHeight);
    if (!picture)
        return std::nullopt;
    SequenceParameterSet set{.picture = *picture};
    if (*usable)
        readUsability(reader, set);
    return set;
}

} // namespace Tollerwyn::Video
