#pragma once

#include "base/byte_reader.h"

#include <optional>
#include <vector>

namespace Tollerwyn::Video {

/// What an MPEG-4 elementary-stream descriptor (ISO/IEC 14496-1) tells a decoder.
struct EsDescriptor {
    static constexpr uint8_t kMpeg4Visual = 0x20;
    static constexpr uint8_t kMpeg4Audio = 0x40;

    enum class Form {
        Compact,   ///< The shortest lengths, and the sync layer's configuration at the end.
        FixedSize, ///< Lengths of four bytes, and nothing after the decoder's configuration.
    };

    uint8_t objectType = 0;
    uint8_t streamType = 0;
    uint32_t bufferSize = 0;
    uint32_t maxBitRate = 0;
    uint32_t averageBitRate = 0;
    std::vector<uint8_t> decoderSpecificInfo;

    /// `bytes` begin with the descriptor's tag. None without a decoder configuration.
    static std::optional<EsDescriptor> parse(ByteReader::Bytes bytes);

    /// The whole descriptor, for stream 0 and without optional fields.
    std::vector<uint8_t> serialize(Form form = Form::Compact) const;
};

} // namespace Tollerwyn::Video
