/*
 * Narrows the general MPEG-4 parsers to AAC: a record that parses but is of another kind, or
 * leaves something open, is answered like one that does not parse.
 */
#include "engine/source/codecs/converters/aac_records.h"

#include "engine/source/frameworks/mpeg4/es_descriptor.h"

namespace Tollerwyn::Video {

namespace {

constexpr uint8_t kAudioStream = 5;

} // namespace

std::optional<AudioSpecificConfig> parseAudioSpecificConfig(std::span<const uint8_t> bytes)
{
    const std::optional<AudioSpecificConfig> config = AudioSpecificConfig::parse(bytes);
    // In MPEG-4, a channelConfiguration of 0 leaves the channels to a program config element, so
    // the number alone does not give them.
    return config && config->channelConfiguration != 0 && !config->usesFutureVersion ? config : std::nullopt;
}

std::vector<uint8_t> readEsds(std::span<const uint8_t> descriptor)
{
    const std::optional<EsDescriptor> parsed = EsDescriptor::parse(descriptor);
    // Both types have to match; they are the two that writeEsds sets.
    if (!parsed || parsed->objectType != EsDescriptor::kMpeg4Audio || parsed->streamType != kAudioStream)
        return {};
    return parsed->decoderSpecificInfo;
}

std::vector<uint8_t> writeEsds(std::span<const uint8_t> config)
{
    // The configuration is copied into the descriptor, and fields not named here keep their
    // defaults.
    const EsDescriptor descriptor{.objectType = EsDescriptor::kMpeg4Audio,
                                  .streamType = kAudioStream,
                                  .decoderSpecificInfo = {config.begin(), config.end()}};
    return descriptor.serialize(EsDescriptor::Form::FixedSize);
}

} // namespace Tollerwyn::Video
