#pragma once

#include "core/source/common/attribute_set.h"
#include "morvelt/codec_ids.h"

namespace Tollerwyn::Video {

/// The audio keys of an attribute set, as plain values.
struct AudioFormatRecord {
    AudioCoding coding = AudioCoding::Unknown;
    AudioFrameFormat frameFormat = AudioFrameFormat::Interleaved;
    AudioSampleFormat sampleFormat = AudioSampleFormat::Unknown;
    uint32_t frameSize = 0; ///< In bytes.
    uint32_t channels = 0;
    float sampleRate = 0;
    uint32_t sampleSize = 0; ///< In bits.
    float bitRate = 0;
    int64_t frameCount = 0;
    uint32_t framesPerPacket = 0;
    AudioByteOrder byteOrder = AudioByteOrder::LittleEndian;
    uint32_t primingDelay = 0;  ///< Decoded frames that precede the sound.
    uint32_t silencePrefix = 0; ///< Silent frames to put before it.
    IPtr<IDataBlob> cookie;
};

/// A field whose key is missing keeps its value; the cookie is always replaced. Answers whether the description is
/// complete, which it is without priming delay, silence prefix and cookie.
bool readAudioFormat(AttributeSetRef attributes, AudioFormatRecord& record);

/// What a decoder needs to know: all but frame count, priming delay and silence prefix. Null on failure.
IPtr<IMediaAttributes> audioFormatToAttributes(const AudioFormatRecord& record);

/// Whether frames of one are frames of the other.
bool sameAudioFormat(const AudioFormatRecord& a, const AudioFormatRecord& b);

/// The target keeps its priming delay and silence prefix.
void copyAudioFormat(const AudioFormatRecord& from, AudioFormatRecord& to);

/// Takes over how the samples are stored, and the cookie if there is one. Floats are 32 bits wide, whatever `from`
/// says.
void takeSampleLayout(const AudioFormatRecord& from, AudioFormatRecord& to);

/// The frames that a packet decodes to. For HE-AAC that is twice what the container says.
uint32_t decodedFramesPerPacket(const AudioFormatRecord& record);

} // namespace Tollerwyn::Video
