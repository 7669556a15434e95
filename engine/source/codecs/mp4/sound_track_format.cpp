#include "core/source/common/media_attr.h"
#include "core/source/common/value_objects.h"
#include "engine/source/codecs/mp4/edit_list.h"
#include "engine/source/codecs/mp4/track_format.h"
#include "engine/source/frameworks/mpeg4/audio_specific_config.h"

#include <algorithm>

namespace Tollerwyn::Video::Mp4 {

namespace {

using namespace MediaAttr;

/// What the edit list makes of the decoded frames.
struct Presentation {
    uint32_t priming = 0;
    uint32_t silence = 0;
    uint64_t frameCount = 0;
};

/// Without an edit list, an encoder's tag may say what to drop at either end.
Presentation applyEncoderPadding(const Movie& movie, uint64_t decodedFrames)
{
    const EncoderPadding padding = movie.encoderPadding.value_or(EncoderPadding{});
    const uint32_t priming = padding.priming <= decodedFrames ? padding.priming : 0;
    return {.priming = priming,
            .frameCount = decodedFrames - priming - std::min<uint64_t>(padding.padding, decodedFrames - priming)};
}

/// Only the first edit that shows media counts, after the empty ones that delay it. None if their times make no sense.
std::optional<Presentation> applyEdits(const Movie& movie, const Track& track, uint64_t decodedFrames)
{
    // Silence before no sound at all would be all that is read of a track without samples.
    if (decodedFrames == 0)
        return Presentation{};
    const std::optional<ShownEdit> edit = firstShownEdit(track);
    if (!edit)
        return applyEncoderPadding(movie, decodedFrames);
    const auto toFrames = [&](double duration) { return inTrackUnits(movie, track, duration); };
    const uint64_t priming = static_cast<uint64_t>(edit->mediaTime) <= decodedFrames ? edit->mediaTime : 0;
    if (movie.timeScale == 0 || priming > UINT32_MAX || toFrames(edit->delay) > UINT32_MAX)
        return std::nullopt;
    const auto silence = static_cast<uint32_t>(toFrames(edit->delay));
    const auto rest = static_cast<double>(decodedFrames - priming);
    const double length =
        edit->reachesToTheEnd() ? rest : std::min(toFrames(static_cast<double>(edit->duration)), rest);
    return Presentation{static_cast<uint32_t>(priming), silence, static_cast<uint64_t>(length) + silence};
}

bool writeAacFormat(AttributeSetRef format, const Movie& movie, const SoundTrack& track)
{
    const SoundDescription& description = *track.description;
    const std::optional<EsDescriptor>& esds = description.esds;
    if (description.code != fourCc("mp4a") || !esds || esds->objectType != EsDescriptor::kMpeg4Audio)
        return false;
    const auto config = AudioSpecificConfig::parse(esds->decoderSpecificInfo);
    if (!config)
        return false;
    const uint32_t channels = config->decodedChannelCount() != 0 ? config->decodedChannelCount() : description.channels;
    const uint32_t rate = config->decodedRate() != 0 ? config->decodedRate() : description.sampleRate;
    const auto presentation = applyEdits(movie, track, uint64_t{track.samples->count()} * config->packetFrames());
    return channels != 0 && rate != 0 && presentation &&
           allStored({setAudioMagicCookie(format, makeObject<DataBlob>(esds->serialize()).get()),
                      setAudioFormat(format, AudioCoding::Aac), setAudioChannels(format, channels),
                      setAudioSampleRate(format, static_cast<float>(rate)),
                      setAudioFramesPerPacket(format, config->samplesPerFrame),
                      setAudioFrameFormat(format, AudioFrameFormat::Interleaved),
                      setAudioSampleFormat(format, AudioSampleFormat::Unsigned), setAudioSampleSize(format, 0),
                      setAudioFrameSize(format, 0), setAudioBitRate(format, 0),
                      setAudioPrimingSamplesDelay(format, presentation->priming),
                      setAudioSilencePrefix(format, presentation->silence),
                      setMediaFrameCount(format, static_cast<int64_t>(presentation->frameCount)),
                      setAudioByteOrder(format, AudioByteOrder::LittleEndian)});
}

AudioSampleFormat sampleFormatOf(const PcmLayout& pcm)
{
    if (pcm.flags & PcmLayout::kFloat)
        return AudioSampleFormat::Float;
    return pcm.flags & PcmLayout::kSigned ? AudioSampleFormat::Signed : AudioSampleFormat::Unsigned;
}

bool writePcmFormat(AttributeSetRef format, const SoundTrack& track)
{
    const uint32_t channels = track.description->channels;
    const uint32_t rate = track.description->sampleRate;
    const PcmLayout& pcm = *track.description->pcm;
    const bool isPlanar = pcm.flags & PcmLayout::kNonInterleaved;
    const bool isBigEndian = pcm.flags & PcmLayout::kBigEndian;
    return channels != 0 && rate != 0 && pcm.bytesPerPacket() != 0 && pcm.bytesPerPacket() <= INT32_MAX &&
           allStored(
               {setAudioFormat(format, AudioCoding::Pcm), setAudioChannels(format, channels),
                setAudioSampleRate(format, static_cast<float>(rate)), setAudioSampleSize(format, pcm.bitsPerChannel),
                setAudioFrameSize(format, pcm.bytesPerFrame), setAudioFramesPerPacket(format, pcm.framesPerPacket),
                setAudioFrameFormat(format, isPlanar ? AudioFrameFormat::Planar : AudioFrameFormat::Interleaved),
                setAudioSampleFormat(format, sampleFormatOf(pcm)),
                write(format, MediaKey::kAudioBitRate, 1.0 * channels * rate * pcm.bitsPerChannel),
                setMediaFrameCount(format, static_cast<int64_t>(pcmFrameCount(*track.samples, pcm))),
                setAudioByteOrder(format, isBigEndian ? AudioByteOrder::BigEndian : AudioByteOrder::LittleEndian)});
}

} // namespace

IPtr<IMediaAttributes> buildSoundFormat(const Movie& movie, const SoundTrack& track)
{
    const IPtr<IMediaAttributes> format = createComponentInfoAttributes(kComponentInfo);
    if (!format || !track.description || !track.samples)
        return nullptr;
    const bool complete = track.description->pcm ? writePcmFormat(format, track) : writeAacFormat(format, movie, track);
    return complete ? format : nullptr;
}

} // namespace Tollerwyn::Video::Mp4
