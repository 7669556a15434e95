#pragma once

#include "engine/source/frameworks/mpeg4/audio_specific_config.h"

#include <vector>

// The records that carry an AAC decoder's configuration.

namespace Tollerwyn::Video {

/// None also for a configuration that does not say all by itself: one without channels, or of a future version.
std::optional<AudioSpecificConfig> parseAudioSpecificConfig(std::span<const uint8_t> bytes);

/// The AudioSpecificConfig in an elementary-stream descriptor; empty unless that is one of MPEG-4 audio.
std::vector<uint8_t> readEsds(std::span<const uint8_t> descriptor);
/// The descriptor around an AudioSpecificConfig, with every length in four bytes.
std::vector<uint8_t> writeEsds(std::span<const uint8_t> config);

} // namespace Tollerwyn::Video
