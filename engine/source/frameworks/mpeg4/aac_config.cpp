#include "engine/source/frameworks/mpeg4/aac_config.h"

#include "base/byte_reader.h"

#include <array>

namespace Tollerwyn::Video {

namespace {

enum class ObjectType : uint32_t { LowComplexity = 2, BandReplication = 5, ParametricStereo = 29 };

class BitReader {
public:
    explicit BitReader(ByteReader::Bytes bytes) : reader_(bytes) {}

    bool ok() const { return reader_.ok(); }
    size_t left() const { return 8 * reader_.rest().size() + held_; }

    /// Up to 24 bits.
    uint32_t read(uint32_t count)
    {
        for (; held_ < count; held_ += 8)
            bits_ = bits_ << 8 | reader_.u8();
        held_ -= count;
        return bits_ >> held_ & ((1U << count) - 1);
    }

private:
    ByteReader reader_;
    uint32_t bits_ = 0;
    uint32_t held_ = 0;
};

ObjectType readObjectType(BitReader& bits)
{
    return static_cast<ObjectType>(bits.read(5));
}

/// 0 for a reserved index.
uint32_t readSampleRate(BitReader& bits)
{
    constexpr std::array<uint32_t, 15> kRates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                              22050, 16000, 12000, 11025, 8000,  7350};
    const uint32_t index = bits.read(4);
    return index < kRates.size() ? kRates[index] : bits.read(24);
}

/// The tools of HE-AAC, on top of the core codec.
struct Extensions {
    std::optional<uint32_t> replicatedRate;
    bool parametricStereo = false;
};

/// The form that trails the core's configuration, where a plain AAC decoder does not look.
Extensions readTrailingExtensions(BitReader& bits)
{
    constexpr uint32_t kReplicationSync = 0x2B7;
    constexpr uint32_t kStereoSync = 0x548;

    if (bits.left() < 21 || bits.read(11) != kReplicationSync || readObjectType(bits) != ObjectType::BandReplication ||
        !bits.read(1))
        return {};
    return {readSampleRate(bits), bits.left() >= 12 && bits.read(11) == kStereoSync && bits.read(1)};
}

} // namespace

std::optional<AacConfig> AacConfig::parse(std::span<const uint8_t> bytes)
{
    constexpr std::array<uint32_t, 16> kChannels{0, 1, 2, 3, 4, 5, 6, 8};

    BitReader bits(bytes);
    ObjectType type = readObjectType(bits);
    const uint32_t coreRate = readSampleRate(bits);
    const uint32_t layout = bits.read(4);

    Extensions extensions;
    if (type == ObjectType::BandReplication || type == ObjectType::ParametricStereo) {
        extensions = {readSampleRate(bits), type == ObjectType::ParametricStereo};
        type = readObjectType(bits);
    }
    const uint32_t frameLength = bits.read(1) ? 960 : 1024;
    if (bits.read(1))
        bits.read(14); // The delay of a core coder.
    if (bits.read(1))
        bits.read(1); // A flag for future use.
    // Layout 0 is followed by a program configuration, which only the decoder reads.
    if (!extensions.replicatedRate && layout != 0)
        extensions = readTrailingExtensions(bits);

    if (!bits.ok() || type != ObjectType::LowComplexity)
        return std::nullopt;
    return AacConfig{extensions.replicatedRate.value_or(coreRate),
                     kChannels[layout] * (extensions.parametricStereo ? 2 : 1), frameLength,
                     frameLength * (extensions.replicatedRate ? 2 : 1)};
}

} // namespace Tollerwyn::Video
