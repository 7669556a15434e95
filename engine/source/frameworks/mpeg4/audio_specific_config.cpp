/*
 * Reads AAC configurations bit by bit, from an AudioSpecificConfig or an ADTS header, and packs
 * the core's fields back into two bytes. The parsers draw on a BitReader in stream order, so
 * moving a read shifts the meaning of all that follow. The AudioSpecificConfig parsers test once,
 * at the end, whether the input sufficed, while the ADTS parser compares sizes.
 */
#include "engine/source/frameworks/mpeg4/audio_specific_config.h"

#include "base/byte_reader.h"

namespace Tollerwyn::Video {

namespace {

using enum AudioObjectType;

class BitReader {
public:
    explicit BitReader(ByteReader::Bytes bytes) : reader_(bytes) {}

    bool ok() const { return reader_.ok(); }
    // Whole unread bytes plus the bits already fetched: after 5 bits of a two-byte input, 8 + 3 =
    // 11 are left.
    size_t left() const { return 8 * reader_.rest().size() + held_; }

    /// Up to 24 bits.
    uint32_t read(uint32_t count)
    {
        // At most 7 bits remain from an earlier read, so a request for 24 holds at most 31 and
        // fits the 32-bit store. Bits already used stay above the held ones until the mask removes
        // them.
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

AudioObjectType readObjectType(BitReader& bits)
{
    return static_cast<AudioObjectType>(bits.read(5));
}

constexpr uint8_t kExplicitRate = 15;

AudioSpecificConfig::Rate rateOfIndex(uint32_t index)
{
    // Thirteen rates are listed and the remaining entries are zero, so the indexes 13 to 15 give 0
    // hertz instead of reading past the table.
    constexpr std::array<uint32_t, 16> kRates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                              22050, 16000, 12000, 11025, 8000,  7350};
    return {static_cast<uint8_t>(index), kRates[index]};
}

AudioSpecificConfig::Rate readRate(BitReader& bits)
{
    const AudioSpecificConfig::Rate rate = rateOfIndex(bits.read(4));
    return {rate.index, rate.index == kExplicitRate ? bits.read(24) : rate.hertz};
}

/// The form that trails the core's configuration, where a plain AAC decoder does not look.
void readTrailingExtension(BitReader& bits, AudioSpecificConfig& config)
{
    constexpr uint32_t kReplicationSync = 0x2B7;
    constexpr uint32_t kStereoSync = 0x548;

    // The 21 bits are the sync word (11), the object type (5), a flag (1) and the rate index (4).
    // The tests run left to right, and each consumes its bits.
    if (bits.left() < 21 || bits.read(11) != kReplicationSync || readObjectType(bits) != BandReplication ||
        !bits.read(1))
        return;
    if (const AudioSpecificConfig::Rate rate = readRate(bits); rate.hertz != 0) {
        config.extensionRate = rate;
        // Parametric stereo takes 12 more bits, a sync word of 11 and a flag; if they are absent
        // or differ, band replication alone stands.
        config.extension =
            bits.left() >= 12 && bits.read(11) == kStereoSync && bits.read(1) ? ParametricStereo : BandReplication;
    }
}

} // namespace

uint32_t AudioSpecificConfig::channelCount() const
{
    return channelConfiguration < 7 ? channelConfiguration : channelConfiguration == 7 ? 8 : 0;
}

uint32_t AudioSpecificConfig::decodedRate() const
{
    return (extension != None ? extensionRate : rate).hertz;
}

uint32_t AudioSpecificConfig::decodedChannelCount() const
{
    return channelCount() * (extension == ParametricStereo ? 2 : 1);
}

uint32_t AudioSpecificConfig::packetFrames() const
{
    return samplesPerFrame * (extension != None ? 2 : 1);
}

std::optional<AudioSpecificConfig> AudioSpecificConfig::parse(std::span<const uint8_t> bytes)
{
    BitReader bits(bytes);
    // Braces guarantee evaluation from left to right, which keeps the reads in stream order. The
    // bytes 0x12 0x10 give type 2, rate index 4 (44100 Hz) and channel configuration 2.
    AudioSpecificConfig config{readObjectType(bits), readRate(bits), static_cast<uint8_t>(bits.read(4))};
    // A leading extension type is followed by the extension's rate and only then by the core's own
    // type, which replaces it in objectType.
    if (config.objectType == BandReplication || config.objectType == ParametricStereo) {
        config.extension = config.objectType;
        config.extensionRate = readRate(bits);
        config.objectType = readObjectType(bits);
    }
    config.samplesPerFrame = bits.read(1) ? 960 : 1024;
    if (bits.read(1))
        bits.read(14); // The delay of a core coder.
    // The second bit is consumed only if the first is set.
    config.usesFutureVersion = bits.read(1) && bits.read(1);
    // Configuration 0 is followed by a program configuration, which only the decoder reads.
    if (config.extension == None && config.channelConfiguration != 0)
        readTrailingExtension(bits, config);

    if (!bits.ok() || config.objectType != LowComplexity)
        return std::nullopt;
    return config;
}

std::optional<uint32_t> AudioSpecificConfig::firstObjectType(std::span<const uint8_t> bytes)
{
    constexpr uint32_t kEscape = 31;
    BitReader bits(bytes);
    uint32_t type = bits.read(5);
    // Type 42 is stored as 31 and then 10 in six bits.
    if (type == kEscape)
        type = 32 + bits.read(6);
    return bits.ok() ? std::optional(type) : std::nullopt;
}

std::array<uint8_t, 2> AudioSpecificConfig::serialize() const
{
    // Type 2, rate index 4, configuration 2 and 1024 samples give 0x1000 | 0x200 | 0x10 = 0x1210.
    const uint32_t bits = static_cast<uint32_t>(objectType) << 11 | (rate.index & 0xF) << 7 |
                          (channelConfiguration & 0xF) << 3 | (samplesPerFrame == 960 ? 1 : 0) << 2;
    return {static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
}

std::optional<AdtsHeader> AdtsHeader::parse(std::span<const uint8_t> bytes)
{
    constexpr uint32_t kSyncWord = 0xFFF;

    BitReader bits(bytes);
    if (bits.read(12) != kSyncWord)
        return std::nullopt;
    bits.read(3); // Version and layer.
    // A set bit means that no checksum follows. The type is stored less one, so 1 stands for
    // LowComplexity.
    AdtsHeader header{bits.read(1) ? 7U : 9U,
                      {static_cast<AudioObjectType>(bits.read(2) + 1), rateOfIndex(bits.read(4))}};
    bits.read(1); // Private.
    header.config.channelConfiguration = static_cast<uint8_t>(bits.read(3));
    bits.read(4 + 13); // Flags and the frame's length.
    bits.read(11);     // Buffer fullness.
    // The field holds the number of blocks less one: 0 leaves the default 1024, and 3 makes 4096.
    header.config.samplesPerFrame *= bits.read(2) + 1;
    // This also catches a header cut short: the reads above take 56 bits, which are 7 bytes, and
    // at least 8 must be there to pass.
    if (bytes.size() <= header.size)
        return std::nullopt;
    return header;
}

} // namespace Tollerwyn::Video
