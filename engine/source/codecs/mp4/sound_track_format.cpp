#include "core/source/common/media_attr.h"
#include "core/source/common/value_objects.h"
#include "engine/source/codecs/mp4/edit_list.h"
#include "engine/source/codecs/mp4/track_format.h"
#include "engine/source/frameworks/mpeg4/audio_specific_config.h"

#include <algorithm>
#include <cmath>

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
Presentation applyEncoderPadding(const std::optional<EncoderPadding>& tag, uint64_t decodedFrames)
{
    const EncoderPadding padding = tag.value_or(EncoderPadding{});
    const uint32_t priming = padding.priming <= decodedFrames ? padding.priming : 0;
    return {.priming = priming,
            .frameCount = decodedFrames - priming - std::min<uint64_t>(padding.padding, decodedFrames - priming)};
}

/// A time in units of that scale, in frames at that rate; the nearest frame. The product comes first, so that a time
/// of whole frames stays whole.
double inFrames(double units, uint32_t timeScale, uint32_t rate)
{
    return std::round(units * rate / timeScale);
}

/// Only the first edit that shows media counts, after the empty ones that delay it. None if their times make no sense.
/// Every coding takes its edits alike: the empty edits and the edit's length are in the movie's units, where the edit
/// begins in the media's; neither need count frames, so both are converted to frames at the sound's rate.
std::optional<Presentation> applyEdits(const Movie& movie, const Track& track, uint64_t decodedFrames, uint32_t rate,
                                       const std::optional<EncoderPadding>& padding)
{
    // Silence before no sound at all would be all that is read of a track without samples.
    if (decodedFrames == 0)
        return Presentation{};
    const std::optional<ShownEdit> edit = firstShownEdit(track);
    if (!edit)
        return applyEncoderPadding(padding, decodedFrames);
    if (movie.timeScale == 0 || rate == 0)
        return std::nullopt;
    // A media header without a time scale is damaged; its sample table is then read as counting frames.
    const uint32_t mediaScale = track.timeScale != 0 ? track.timeScale : rate;
    const double start = inFrames(static_cast<double>(edit->mediaTime), mediaScale, rate);
    const double priming = start <= static_cast<double>(decodedFrames) ? start : 0;
    const double silence = inFrames(edit->delay, movie.timeScale, rate);
    if (priming > UINT32_MAX || silence > UINT32_MAX)
        return std::nullopt;
    const double rest = static_cast<double>(decodedFrames) - priming;
    const double length = edit->reachesToTheEnd()
                              ? rest
                              : std::min(inFrames(static_cast<double>(edit->duration), movie.timeScale, rate), rest);
    return Presentation{static_cast<uint32_t>(priming), static_cast<uint32_t>(silence),
                        static_cast<uint64_t>(length) + static_cast<uint32_t>(silence)};
}

/// The configuration of an AAC track; none for another coding.
std::optional<AudioSpecificConfig> aacConfigOf(const SoundTrack& track)
{
    const std::optional<SoundDescription>& description = track.description;
    if (!description || description->code != fourCc("mp4a") || !description->esds ||
        description->esds->objectType != EsDescriptor::kMpeg4Audio)
        return std::nullopt;
    return AudioSpecificConfig::parse(description->esds->decoderSpecificInfo);
}

/// The frames that an AAC track decodes to; none for another coding.
std::optional<uint64_t> aacFramesOf(const SoundTrack& track)
{
    const auto config = aacConfigOf(track);
    return config && track.samples ? std::optional(uint64_t{track.samples->count()} * config->packetFrames())
                                   : std::nullopt;
}

/// An AAC track's encoder tag: its own, or else the movie's. That names no track, so it is taken to be of those whose
/// frames are its priming, length and padding together, as encoders write them; where none is, of the first AAC track.
std::optional<EncoderPadding> encoderPaddingOf(const Movie& movie, const SoundTrack& track)
{
    if (track.encoderPadding || !movie.encoderPadding)
        return track.encoderPadding;
    const EncoderPadding& tag = *movie.encoderPadding;
    const auto fits = [&](const SoundTrack& candidate) {
        const std::optional<uint64_t> frames = aacFramesOf(candidate);
        return tag.length != 0 && frames && *frames >= uint64_t{tag.priming} + tag.padding &&
               *frames - tag.priming - tag.padding == tag.length;
    };
    const auto& tracks = movie.soundTracks;
    const bool fitsAny = std::ranges::any_of(tracks, fits);
    const auto firstAac =
        std::ranges::find_if(tracks, [](const SoundTrack& each) { return aacFramesOf(each).has_value(); });
    const bool isOwner = fitsAny ? fits(track) : firstAac != tracks.end() && &*firstAac == &track;
    return isOwner ? movie.encoderPadding : std::nullopt;
}

bool writeAacFormat(AttributeSetRef format, const Movie& movie, const SoundTrack& track)
{
    const SoundDescription& description = *track.description;
    const std::optional<EsDescriptor>& esds = description.esds;
    const auto config = aacConfigOf(track);
    if (!config)
        return false;
    const uint32_t channels = config->decodedChannelCount() != 0 ? config->decodedChannelCount() : description.channels;
    const uint32_t rate = config->decodedRate() != 0 ? config->decodedRate() : description.sampleRate;
    const auto presentation = applyEdits(movie, track, uint64_t{track.samples->count()} * config->packetFrames(), rate,
                                         encoderPaddingOf(movie, track));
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

bool writePcmFormat(AttributeSetRef format, const Movie& movie, const SoundTrack& track)
{
    const uint32_t channels = track.description->channels;
    const uint32_t rate = track.description->sampleRate;
    const PcmLayout& pcm = *track.description->pcm;
    const bool isPlanar = pcm.flags & PcmLayout::kNonInterleaved;
    const bool isBigEndian = pcm.flags & PcmLayout::kBigEndian;
    // An encoder's tag speaks of the frames that a compressed coding adds, which PCM has none of.
    const auto presentation = applyEdits(movie, track, pcmFrameCount(*track.samples, pcm), rate, std::nullopt);
    return channels != 0 && rate != 0 && pcm.bytesPerPacket() != 0 && pcm.bytesPerPacket() <= INT32_MAX &&
           presentation &&
           allStored(
               {setAudioFormat(format, AudioCoding::Pcm), setAudioChannels(format, channels),
                setAudioSampleRate(format, static_cast<float>(rate)), setAudioSampleSize(format, pcm.bitsPerChannel),
                setAudioFrameSize(format, pcm.bytesPerFrame), setAudioFramesPerPacket(format, pcm.framesPerPacket),
                setAudioFrameFormat(format, isPlanar ? AudioFrameFormat::Planar : AudioFrameFormat::Interleaved),
                setAudioSampleFormat(format, sampleFormatOf(pcm)),
                write(format, MediaKey::kAudioBitRate, 1.0 * channels * rate * pcm.bitsPerChannel),
                setAudioPrimingSamplesDelay(format, presentation->priming),
                setAudioSilencePrefix(format, presentation->silence),
                setMediaFrameCount(format, static_cast<int64_t>(presentation->frameCount)),
                setAudioByteOrder(format, isBigEndian ? AudioByteOrder::BigEndian : AudioByteOrder::LittleEndian)});
}

} // namespace

IPtr<IMediaAttributes> buildSoundFormat(const Movie& movie, const SoundTrack& track)
{
    const IPtr<IMediaAttributes> format = createComponentInfoAttributes(kComponentInfo);
    if (!format || !track.description || !track.samples)
        return nullptr;
    const bool complete =
        track.description->pcm ? writePcmFormat(format, movie, track) : writeAacFormat(format, movie, track);
    return complete ? format : nullptr;
}

} // namespace Tollerwyn::Video::Mp4
