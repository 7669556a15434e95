#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace Tollerwyn::Video {

/// What an AudioSpecificConfig (ISO/IEC 14496-3) says of the decoded sound.
struct AacConfig {
    uint32_t sampleRate = 0;
    uint32_t channels = 0;     ///< 0 if the configuration leaves them to the stream.
    uint32_t frameLength = 0;  ///< Of the core codec: 1024 or 960.
    uint32_t packetFrames = 0; ///< What a packet decodes to: twice that with spectral band replication.

    /// None unless it is AAC-LC, HE-AAC or HE-AAC v2.
    static std::optional<AacConfig> parse(std::span<const uint8_t> bytes);
};

} // namespace Tollerwyn::Video
