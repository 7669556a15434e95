/*
 * Reduces a parsed AudioSpecificConfig to the four numbers of an AacConfig, and gives none when
 * that parse does.
 */
#include "engine/source/frameworks/mpeg4/aac_config.h"

#include "engine/source/frameworks/mpeg4/audio_specific_config.h"

namespace Tollerwyn::Video {

std::optional<AacConfig> AacConfig::parse(std::span<const uint8_t> bytes)
{
    const std::optional<AudioSpecificConfig> config = AudioSpecificConfig::parse(bytes);
    if (!config)
        return std::nullopt;
    const bool replicated = config->extension != AudioObjectType::None;
    // A mono core at 24000 Hz with 1024 samples, parametric stereo and an extension rate of 48000
    // gives 48000, 2, 1024 and 2048.
    return AacConfig{(replicated ? config->extensionRate : config->rate).hertz,
                     config->channelCount() * (config->extension == AudioObjectType::ParametricStereo ? 2 : 1),
                     config->samplesPerFrame, config->samplesPerFrame * (replicated ? 2 : 1)};
}

} // namespace Tollerwyn::Video
