#pragma once

#include "core/source/common/attribute_set.h"
#include "morvelt/codec_ids.h"
#include "platform/media_foundation.h"

#include <optional>

namespace Tollerwyn::Video {

/// What an audio decoder is asked to do, in the terms of Media Foundation.
struct AudioDecoderSettings {
    GUID inputSubtype{};
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    std::vector<uint8_t> userData; ///< Empty if the stream has no usable configuration record.
    GUID outputSubtype{};
    uint32_t sampleSize = 0; ///< Of the output, in bits.
    AudioSampleFormat sampleFormat = AudioSampleFormat::Unknown;

    uint64_t frameSize() const { return uint64_t{sampleSize} / 8 * channels; }
};

/// None if a key is missing, a format has no subtype, or an output frame would have no bytes.
std::optional<AudioDecoderSettings> readAudioDecoderSettings(AttributeSetRef input, AttributeSetRef output);

/// The description of the decoded blocks, or null.
IPtr<IMediaAttributes> writeAudioDecoderInfo(const AudioDecoderSettings& settings);

} // namespace Tollerwyn::Video
