/*
 * Presents a host's audio track as a stream of packets with media attributes.
 * makePluginAudioStream translates the host's format once, and the PluginAudioStream it makes
 * reads packets through a small cache. read() hands out the entry that starts at the current
 * position and moves past it; if there is none, refill() replaces the cache with a run of host
 * reads from that position. Reading in order thus uses up one run before the next is fetched.
 */
#include "engine/source/frameworks/plugin/plugin_audio_stream.h"

#include "core/source/common/memory_buffers.h"
#include "engine/source/frameworks/plugin/contiguous_sample_block.h"
#include "engine/source/frameworks/plugin/plugin_parameters.h"

#include <algorithm>
#include <map>

namespace Tollerwyn::Video {
namespace {

using namespace MediaAttr;

AudioCoding codingOf(const AudioFormatDescriptor& sound)
{
    using namespace HostAudioFormat;
    if (sound.formatId != kCompressed)
        return sound.formatId == kPcm ? AudioCoding::Pcm : AudioCoding::Unknown;
    if (sound.code == kAacWithDescriptor)
        return AudioCoding::Aac;
    return sound.code == kAac || sound.code == kMpeg2Aac ? AudioCoding::Mpeg2Aac : AudioCoding::Unknown;
}

AudioSampleFormat sampleFormatOf(const AudioFormatDescriptor& sound)
{
    // The float flag is tested first and decides even if the signed flag is set as well.
    if (sound.flags & AudioFormatDescriptor::kFloat)
        return AudioSampleFormat::Float;
    return sound.flags & AudioFormatDescriptor::kSigned ? AudioSampleFormat::Signed : AudioSampleFormat::Unsigned;
}

IPtr<IMediaAttributes> readFormat(const AudioTrackRecord& track, IAudioFormat& format)
{
    const AudioFormatDescriptor& sound = *format.record();
    const AudioCoding coding = codingOf(sound);
    int64_t frameCount = 0;
    // A zero denominator would spoil the rate's division below. The frame count is a checked
    // product, such as 1024 frames * 100 packets = 102400, and an overflow refuses the format.
    if (coding == AudioCoding::Unknown || sound.rateDenominator == 0 ||
        __builtin_mul_overflow(sound.framesPerPacket, track.packetCount, &frameCount))
        return nullptr;

    const bool isPlanar = sound.flags & AudioFormatDescriptor::kPlanar;
    const bool isBigEndian = sound.flags & AudioFormatDescriptor::kBigEndian;
    // The format object is itself the buffer list that holds the cookie. If it does not have
    // exactly one filled buffer, the result is null and the attribute is left out without failing
    // the rest.
    const auto cookie = coding == AudioCoding::Pcm ? nullptr : blobFromBuffers(format);
    const auto info = createComponentInfoAttributes(kPluginReaderInfo);
    const bool stored = allStored(
        {write(info, MediaKey::kAudioChannels, sound.channels),
         setAudioSampleRate(info, static_cast<float>(sound.rateNumerator) / static_cast<float>(sound.rateDenominator)),
         setAudioBitRate(info, 0), setAudioFormat(info, coding),
         setAudioFrameFormat(info, isPlanar ? AudioFrameFormat::Planar : AudioFrameFormat::Interleaved),
         setAudioSampleFormat(info, sampleFormatOf(sound)),
         write(info, MediaKey::kAudioSampleSize, sound.bitsPerSample),
         write(info, MediaKey::kAudioFrameSize, sound.bytesPerFrame),
         setAudioByteOrder(info, isBigEndian ? AudioByteOrder::BigEndian : AudioByteOrder::LittleEndian),
         setAudioFramesPerPacket(info, sound.framesPerPacket), setMediaFrameCount(info, frameCount),
         setAudioPrimingSamplesDelay(info, track.primingDelay), setAudioSilencePrefix(info, track.silencePrefix),
         cookie ? setAudioMagicCookie(info, cookie.get()) : Result::Ok});
    // The attributes are given out complete or not at all.
    return stored ? info : nullptr;
}

class PluginAudioStream final : public Implements<IAudioPacketStream> {
public:
    PluginAudioStream(IPtr<IHostAudioTrack> track, IPtr<IMediaAttributes> info, uint32_t framesPerPacket)
        : track_(std::move(track)), info_(std::move(info)), framesPerPacket_(framesPerPacket)
    {}

    IMediaAttributes* getMediaInfo() override { return retained(info_); }
    // The position is taken as it is, without a range check, and the cache is kept, so going to
    // the start of a cached entry needs no new host read.
    int64_t setPosition(int64_t packet) override { return position_ = packet; }

    IBufferImage* read(StreamStatus* status) override
    {
        // A refill that got no packets still answers Ok, so the refills are counted: after two
        // without an entry for the position, the third turn reports Exhausted. A refill that fails
        // ends the read at once.
        for (int refills = 0; !cache_.contains(position_); ++refills) {
            *status = refills == kMostRefills ? StreamStatus::Exhausted : refill();
            if (*status != StreamStatus::Ok)
                return nullptr;
        }
        // Taking the entry out of the cache means that a second read of the same position goes
        // back to the host.
        const Packets packets = std::move(cache_.extract(position_).mapped());
        // With 4 packets of 1024 frames at position 32, the next read starts at 36 and this one
        // answers 4096 frames.
        position_ += packets.count;
        *status = StreamStatus::Ok;
        return makeObject<PlanarBufferImage>(packets.count * framesPerPacket_, asContiguousBlock(packets.bytes.get()))
            .take();
    }

private:
    static constexpr int kMostRefills = 2;
    static constexpr size_t kReadsPerRefill = 16;

    /// What one read of the host delivered.
    struct Packets {
        int64_t count;
        IPtr<IBufferList> bytes;
    };

    StreamStatus refill()
    {
        // Entries of an earlier run would count towards the limit below and cut the new run short.
        cache_.clear();
        IPtr<IHostSampleReader> reader;
        if (track_->getPacketReader(reader.put()) != Result::Ok || !reader)
            return StreamStatus::Failed;
        // Each read starts where the last one ended: from position 0 with 4 packets a read, the 16
        // entries have the keys 0, 4 and so on up to 60.
        for (int64_t first = position_; cache_.size() < kReadsPerRefill;) {
            IPtr<IBufferList> bytes;
            SampleReadInfo delivered;
            // A read that fails ends the run but keeps what came before it, so the packets ahead
            // of the end of a track are still delivered.
            if (reader->readSample(first, bytes.put(), &delivered) != Result::Ok || delivered.count < 0 || !bytes)
                break;
            // No buffer holds more, and the bound keeps positions and frame counts from overflowing.
            const int64_t count = std::clamp<int64_t>(delivered.count, 1, INT32_MAX);
            // The lower bound of 1 makes each key new and moves the run on even when the host
            // reports a count of 0.
            cache_[first] = {count, std::move(bytes)};
            first += count;
        }
        return StreamStatus::Ok;
    }

    const IPtr<IHostAudioTrack> track_;
    const IPtr<IMediaAttributes> info_;
    const uint32_t framesPerPacket_;
    int64_t position_ = 0;
    std::map<int64_t, Packets> cache_; ///< By the first packet.
};

} // namespace

IPtr<IAudioPacketStream> makePluginAudioStream(IPtr<IHostAudioTrack> track, IAudioTrackParams& params)
{
    // Without a format the stream is still made, with null attributes and 0 frames per packet. A
    // format that readFormat refuses also gives null attributes but keeps its frames per packet.
    const auto format = formatOf<IAudioFormat>(params);
    return makeObject<PluginAudioStream>(std::move(track), format ? readFormat(*params.record(), *format) : nullptr,
                                         format ? format->record()->framesPerPacket : 0);
}

} // namespace Tollerwyn::Video
