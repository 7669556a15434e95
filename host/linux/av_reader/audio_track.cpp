#include "host/linux/av_reader/packet_buffers.h"
#include "host/linux/av_reader/packet_source.h"
#include "host/linux/av_reader/tracks.h"

#include <cmath>

namespace Tollerwyn::Host {

using namespace Video;

namespace {

using Sound = AudioFormatDescriptor;

struct PcmCoding {
    AVCodecID id;
    uint32_t flags;
};

constexpr PcmCoding kPcmCodings[] = {
    {AV_CODEC_ID_PCM_U8, 0},
    {AV_CODEC_ID_PCM_S16LE, Sound::kSigned},
    {AV_CODEC_ID_PCM_S24LE, Sound::kSigned},
    {AV_CODEC_ID_PCM_S32LE, Sound::kSigned},
    {AV_CODEC_ID_PCM_F32LE, Sound::kFloat},
    {AV_CODEC_ID_PCM_F64LE, Sound::kFloat},
    {AV_CODEC_ID_PCM_S16BE, Sound::kSigned | Sound::kBigEndian},
    {AV_CODEC_ID_PCM_S24BE, Sound::kSigned | Sound::kBigEndian},
    {AV_CODEC_ID_PCM_S32BE, Sound::kSigned | Sound::kBigEndian},
};

/// A packet of PCM is one frame. Any coding but PCM and AAC has no format id, but the code that MP4 gives it.
Sound describeSound(const AVCodecParameters& codec)
{
    constexpr uint32_t kAacFrames = 1024;
    Sound sound{.rateNumerator = static_cast<uint32_t>(codec.sample_rate),
                .framesPerPacket = 1,
                .channels = static_cast<uint32_t>(codec.ch_layout.nb_channels)};
    if (const auto* pcm = std::ranges::find(kPcmCodings, codec.codec_id, &PcmCoding::id);
        pcm != std::end(kPcmCodings)) {
        sound.formatId = HostAudioFormat::kPcm;
        sound.flags = pcm->flags;
        sound.bitsPerSample = av_get_bits_per_sample(codec.codec_id);
        sound.bytesPerFrame = sound.bitsPerSample / 8 * sound.channels;
    } else if (codec.codec_id == AV_CODEC_ID_AAC) {
        sound.formatId = HostAudioFormat::kCompressed;
        sound.code = HostAudioFormat::kAac;
        sound.framesPerPacket = codec.frame_size > 0 ? codec.frame_size : kAacFrames;
    } else {
        sound.code = mp4CodeOf(codec.codec_id, AVMEDIA_TYPE_AUDIO);
    }
    return sound;
}

/// How many of the module's packets come before each of the file's, and last how many there are.
std::vector<uint64_t> packetStarts(const IndexedStream& stream, uint32_t bytesPerFrame)
{
    std::vector<uint64_t> starts{0};
    for (const IndexedPacket& packet : stream.packets)
        starts.push_back(starts.back() + (bytesPerFrame > 0 ? packet.size / bytesPerFrame : 1));
    return starts;
}

/// By how many frames the sound starts after the picture. Less than a picture's time is no offset but the rounding of
/// the file's times, or a muxer's way to keep an encoder's priming from starting before zero.
int64_t framesAfter(const IndexedStream& sound, const IndexedStream& picture)
{
    const double seconds = sound.startSeconds - picture.startSeconds;
    if (!(std::abs(seconds) * av_q2d(picture.frameRate) >= 1))
        return 0;
    return std::llround(std::clamp<double>(seconds * sound.codec->sample_rate, -INT32_MAX, INT32_MAX));
}

class AudioTrack final : public Implements<IHostAudioTrack, IHostSampleReader> {
public:
    explicit AudioTrack(const std::shared_ptr<const IndexedStream>& stream)
        : bytesPerFrame_(describeSound(*stream->codec).bytesPerFrame), starts_(packetStarts(*stream, bytesPerFrame_)),
          source_(stream)
    {}

    Result getPacketReader(IHostSampleReader** reader) override
    {
        *reader = retained(this);
        return Result::Ok;
    }

    /// Delivers from that packet to the end of the file's packet in which it lies.
    Result readSample(uint64_t index, IBufferList** sample, SampleReadInfo* info) override
    {
        return guarded(Result::Failed, [&] {
            const auto end = std::ranges::upper_bound(starts_, index);
            AvPtr<AVPacket> packet = source_.read(end - starts_.begin() - 1);
            if (!packet)
                return Result::Failed;
            *sample = makeObject<PacketBuffers>(std::move(packet), (index - end[-1]) * bytesPerFrame_).take();
            info->count = static_cast<int64_t>(*end - index);
            return Result::Ok;
        });
    }

private:
    const uint32_t bytesPerFrame_;
    const std::vector<uint64_t> starts_;
    PacketSource source_;
};

} // namespace

IPtr<IAudioTrackParams> describeAudioTrack(IPluginParameterFactory& factory, const IndexedStream& stream,
                                           const IndexedStream* picture)
{
    const Sound sound = describeSound(*stream.codec);
    const int64_t offset = picture ? framesAfter(stream, *picture) : 0;
    // The module takes the track's length from the count, so that has to cover the silence and leave out what is
    // dropped.
    const int64_t packets = static_cast<int64_t>(packetStarts(stream, sound.bytesPerFrame).back());
    const int64_t frames = std::max<int64_t>(packets * sound.framesPerPacket + offset, 0);
    const AudioTrackRecord track{
        .silencePrefix = static_cast<uint32_t>(std::max<int64_t>(offset, 0)),
        .primingDelay = static_cast<uint32_t>(std::max<int64_t>(-offset, 0)),
        .packetCount = static_cast<uint64_t>((frames + sound.framesPerPacket - 1) / sound.framesPerPacket)};
    const auto privateData =
        sound.formatId == HostAudioFormat::kCompressed ? stream.extraData() : std::span<const uint8_t>();
    IPtr<IAudioFormat> format;
    IPtr<IAudioTrackParams> params;
    if (factory.createAudioFormat(&sound, privateData.data(), privateData.size(), format.put()) == Result::Ok)
        factory.createAudioTrackParams(&track, format.get(), params.put());
    return params;
}

IPtr<IHostAudioTrack> createAudioTrack(std::shared_ptr<const IndexedStream> stream)
{
    return makeObject<AudioTrack>(stream);
}

} // namespace Tollerwyn::Host
