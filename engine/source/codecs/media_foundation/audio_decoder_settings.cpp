/*
 * Turns the attributes of a coded stream and of the wanted output into the settings that a Media
 * Foundation audio decoder is set up with. The same settings also yield the attributes that
 * describe the decoded blocks, so both take rate, channels and sample size from one place. Nothing
 * is kept between calls.
 */
#include "engine/source/codecs/media_foundation/audio_decoder_settings.h"

#include "core/source/common/value_objects.h"
#include "engine/source/codecs/converters/aac_records.h"
#include "engine/source/codecs/media_foundation/attribute_readers.h"
#include "engine/source/codecs/media_foundation/transforms.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

// Two bytes of configuration become 14 bytes of user data: 12 zeros, then the two bytes. An AAC
// cookie goes through readEsds first; for other formats the cookie is taken as it is.
std::vector<uint8_t> buildAudioUserData(AttributeSetRef input)
{
    // Media Foundation expects the fields that follow the header of an HE-AAC wave format. Zeros mean raw AAC.
    constexpr size_t kWaveFormatRestSize = 12;

    const std::span<const uint8_t> cookie = bytesOf(MediaAttr::getAudioMagicCookie(input));
    const std::vector<uint8_t> config = MediaAttr::getAudioFormat(input) == AudioCoding::Aac
                                            ? readEsds(cookie)
                                            : std::vector(cookie.begin(), cookie.end());
    // With an empty result the media type goes without user data, whereas 12 zeros alone would
    // pass for a configuration.
    if (config.empty())
        return {};
    std::vector<uint8_t> userData(kWaveFormatRestSize + config.size());
    std::ranges::copy(config, userData.begin() + kWaveFormatRestSize);
    return userData;
}

} // namespace

std::optional<AudioDecoderSettings> readAudioDecoderSettings(AttributeSetRef input, AttributeSetRef output)
{
    const auto inputSubtype = mfAudioSubtypeFromFormat(input);
    const auto sampleRate = MfAttr::getAudioSampleRate(input);
    const auto outputSubtype = mfAudioSubtypeFromFormat(output);
    if (!inputSubtype || !sampleRate || !outputSubtype)
        return std::nullopt;
    AudioDecoderSettings settings{
        .inputSubtype = *inputSubtype,
        .channels = MfAttr::getAudioChannels(input).value_or(0),
        .sampleRate = *sampleRate,
        .userData = buildAudioUserData(input),
        .outputSubtype = *outputSubtype,
        .sampleSize = MfAttr::getAudioSampleSize(output).value_or(0),
        .sampleFormat = MediaAttr::getAudioSampleFormat(output).value_or(AudioSampleFormat::Unknown),
    };
    // A missing channel count or sample size was read as 0 and is caught here: 16 bits and 2
    // channels give 4 bytes, 16 bits and 0 channels give 0. The upper bound lets
    // writeAudioDecoderInfo cast the size to int32_t.
    if (settings.frameSize() == 0 || settings.frameSize() > INT32_MAX)
        return std::nullopt;
    return settings;
}

IPtr<IMediaAttributes> writeAudioDecoderInfo(const AudioDecoderSettings& settings)
{
    using namespace MediaAttr;
    const IPtr<IMediaAttributes> info = createComponentInfoAttributes(kMediaFoundationInfo);
    const bool stored = allStored(
        {setAudioChannels(info, settings.channels), MfAttr::setAudioFormat(info, settings.outputSubtype),
         setAudioFrameFormat(info, AudioFrameFormat::Interleaved), setAudioSampleFormat(info, settings.sampleFormat),
         MfAttr::setAudioSampleRate(info, settings.sampleRate), setAudioSampleSize(info, settings.sampleSize),
         setAudioFrameSize(info, static_cast<int32_t>(settings.frameSize())), setAudioFramesPerPacket(info, 1)});
    return stored ? info : nullptr;
}

} // namespace Tollerwyn::Video
