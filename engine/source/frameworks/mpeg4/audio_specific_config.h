#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace Tollerwyn::Video {

/// The audio object types that matter here.
enum class AudioObjectType : uint8_t { None = 0, LowComplexity = 2, BandReplication = 5, ParametricStereo = 29 };

/// The fields of an AudioSpecificConfig (ISO/IEC 14496-3). All but the extension describe the core codec.
///
/// This is the module's one record of an AAC configuration, which every AAC routine fills or reads: the MP4 reader
/// and the sound format parse it from a track's descriptor, the stream converters from the decoder's private data, and
/// an ADTS header carries one beside the header's own size (AdtsHeader). No second record is kept beside it.
struct AudioSpecificConfig {
    /// An index into the standard's table of rates, and that rate, which is 0 for a reserved index.
    struct Rate {
        uint8_t index = 0;
        uint32_t hertz = 0;
    };

    AudioObjectType objectType = AudioObjectType::None;
    Rate rate;
    /// 0 if a program configuration gives the channels.
    uint8_t channelConfiguration = 0;
    uint32_t samplesPerFrame = 1024;
    /// Parametric stereo includes band replication.
    AudioObjectType extension = AudioObjectType::None;
    Rate extensionRate;
    bool usesFutureVersion = false;

    /// 0 for configuration 0 and for reserved ones.
    uint32_t channelCount() const;

    // What the decoder makes of the stream, extension included.
    /// The rate of the decoded sound.
    uint32_t decodedRate() const;
    /// 0 where the configuration leaves the channels to the stream.
    uint32_t decodedChannelCount() const;
    /// What a packet decodes to: twice the core's frame with band replication.
    uint32_t packetFrames() const;

    /// None unless the core codec is AAC-LC.
    static std::optional<AudioSpecificConfig> parse(std::span<const uint8_t> bytes);
    /// The object type with which the configuration begins, of any codec, such as 42 for xHE-AAC. None if it is cut
    /// short.
    static std::optional<uint32_t> firstObjectType(std::span<const uint8_t> bytes);
    /// Without the extension.
    std::array<uint8_t, 2> serialize() const;
};

/// What stands before each frame of a raw AAC stream.
struct AdtsHeader {
    /// 7, or 9 with a checksum.
    uint32_t size = 0;
    /// Its `samplesPerFrame` counts all the frame's blocks.
    AudioSpecificConfig config;

    /// None unless a whole header and some of the frame are there.
    static std::optional<AdtsHeader> parse(std::span<const uint8_t> bytes);
};

} // namespace Tollerwyn::Video
