/*
 * Moves audio descriptions between attribute sets and plain records, and compares and merges such
 * records. The sample source fills its input record here, and the converter uses the comparison to
 * decide whether it needs a decoder, then turns both records back into attributes to create one.
 * The functions keep no state; what they leave out of a copy or a comparison matters as much as
 * what they include.
 */
#include "engine/source/frameworks/audio/audio_format_record.h"

#include "core/source/common/media_attr.h"
#include "core/source/common/value_objects.h"
#include "engine/source/frameworks/mpeg4/audio_specific_config.h"
#include "engine/source/frameworks/mpeg4/es_descriptor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Tollerwyn::Video {

using namespace MediaAttr;

bool readAudioFormat(AttributeSetRef attributes, AudioFormatRecord& record)
{
    // These two results are ignored because a description is complete without them. The cookie is
    // assigned even when there is none, so an old one cannot survive.
    getAudioPrimingSamplesDelay(attributes, record.primingDelay);
    getAudioSilencePrefix(attributes, record.silencePrefix);
    record.cookie = IPtr(getAudioMagicCookie(attributes));
    // The braced list makes every call before allStored sees a result, so one missing key does not
    // keep the later fields from being read.
    return allStored({getAudioFormat(attributes, record.coding), getAudioFrameFormat(attributes, record.frameFormat),
                      getAudioSampleFormat(attributes, record.sampleFormat),
                      read(attributes, MediaKey::kAudioFrameSize, record.frameSize),
                      read(attributes, MediaKey::kAudioChannels, record.channels),
                      read(attributes, MediaKey::kAudioSampleSize, record.sampleSize),
                      getAudioSampleRate(attributes, record.sampleRate), getAudioBitRate(attributes, record.bitRate),
                      getMediaFrameCount(attributes, record.frameCount),
                      getAudioFramesPerPacket(attributes, record.framesPerPacket),
                      getAudioByteOrder(attributes, record.byteOrder)});
}

IPtr<IMediaAttributes> audioFormatToAttributes(const AudioFormatRecord& record)
{
    const IPtr<IMediaAttributes> set = createMediaAttributes();
    // A record without a cookie counts as stored; a failure to store any other listed field makes
    // the answer null.
    const bool stored =
        allStored({setAudioFormat(set, record.coding), setAudioFrameFormat(set, record.frameFormat),
                   setAudioSampleFormat(set, record.sampleFormat), setAudioFrameSize(set, record.frameSize),
                   setAudioChannels(set, record.channels), setAudioSampleSize(set, record.sampleSize),
                   setAudioSampleRate(set, record.sampleRate), setAudioBitRate(set, record.bitRate),
                   setAudioFramesPerPacket(set, record.framesPerPacket), setAudioByteOrder(set, record.byteOrder),
                   record.cookie ? setAudioMagicCookie(set, record.cookie.get()) : Result::Ok});
    return stored ? set : nullptr;
}

bool sameAudioFormat(const AudioFormatRecord& a, const AudioFormatRecord& b)
{
    // Bit rate, frame count, cookie, priming delay and silence prefix do not take part. The
    // tolerance is tiny: near 48000 neighbouring floats are about 0.004 apart, so such rates must
    // be equal.
    return a.coding == b.coding && a.channels == b.channels && a.frameFormat == b.frameFormat &&
           a.frameSize == b.frameSize && a.framesPerPacket == b.framesPerPacket && a.sampleFormat == b.sampleFormat &&
           a.sampleSize == b.sampleSize && a.byteOrder == b.byteOrder &&
           std::abs(a.sampleRate - b.sampleRate) <= FLT_EPSILON;
}

void copyAudioFormat(const AudioFormatRecord& from, AudioFormatRecord& to)
{
    // The target's own two values are put into the copy before the target is overwritten, which
    // would lose them.
    AudioFormatRecord copy = from;
    copy.primingDelay = to.primingDelay;
    copy.silencePrefix = to.silencePrefix;
    to = std::move(copy);
}

void takeSampleLayout(const AudioFormatRecord& from, AudioFormatRecord& to)
{
    const bool isFloat = from.sampleFormat == AudioSampleFormat::Float;
    to.coding = from.coding;
    to.frameFormat = from.frameFormat;
    to.sampleFormat = from.sampleFormat;
    // Float frames are sized by the target's channels: stereo gives 8 bytes. Other formats take
    // the frame size as it is, so it counts the channels of `from`. The target's channels, rates
    // and byte order stay.
    to.frameSize = isFloat ? sizeof(float) * to.channels : from.frameSize;
    to.sampleSize = isFloat ? 8 * sizeof(float) : from.sampleSize;
    to.framesPerPacket = from.framesPerPacket;
    if (from.cookie)
        to.cookie = from.cookie;
}

uint32_t decodedFramesPerPacket(const AudioFormatRecord& record)
{
    const std::span<const uint8_t> cookie = bytesOf(record.cookie.get());
    std::optional<AudioSpecificConfig> config;
    // For this coding the cookie is the bare configuration; for Aac it lies inside an ES
    // descriptor.
    if (record.coding == AudioCoding::Mpeg2Aac)
        config = AudioSpecificConfig::parse(cookie);
    else if (const auto descriptor = EsDescriptor::parse(cookie); descriptor && record.coding == AudioCoding::Aac)
        config = AudioSpecificConfig::parse(descriptor->decoderSpecificInfo);
    // Without a readable configuration the container's number stands. With 1024 from the container
    // and 2048 from the configuration, the answer is 2048.
    return std::max(record.framesPerPacket, config ? config->packetFrames() : 0);
}

} // namespace Tollerwyn::Video
