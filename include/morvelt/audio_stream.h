#pragma once

#include "morvelt/codec_ids.h"
#include "morvelt/unknown.h"

// The sound of a media file. A stream and each of its sample sources are used by one thread at a time.
namespace Tollerwyn::Video {

struct IMediaSource;

/// How the samples that a stream delivers are to be read.
enum class AudioSampleClass : int32_t { Unsigned = 0, Signed = 1, Float = 2 };

/// One audio stream, described as its sample sources deliver it: interleaved PCM as it is stored, anything else as
/// 32-bit floats. It also answers IAudioSampleSourceFactory.
struct IAudioAccessStream : IUnknown {
    static constexpr InterfaceId<IAudioAccessStream> iid{"0251DA1B-82F7-43B1-9017-504B587B0623"};

    /// Borrowed.
    virtual IMediaSource* getMediaSource() = 0;
    virtual AudioFrameFormat getFrameFormat() = 0;
    /// In bytes. A frame is one sample of each channel.
    virtual uint32_t getFrameSize() = 0;
    virtual AudioByteOrder getByteOrder() = 0;
    virtual uint32_t getChannels() = 0;
    virtual float getSampleRate() = 0;
    /// The length that the file gives. Reading may go on a little further, into an encoder's padding.
    virtual int64_t getFrameCount() = 0;
    virtual AudioSampleClass getSampleClass() = 0;
    /// In bits.
    virtual uint32_t getSampleSize() = 0;
    virtual float getBitRate() = 0;
    virtual int32_t reserved13() { return 0; }
};

/// Reads the frames of a stream in order. A leading gap comes out as silence; an encoder's priming does not come out.
struct IAudioSampleSource : IUnknown {
    static constexpr InterfaceId<IAudioSampleSource> iid{"BEDF6B6E-440D-43C1-8FA0-10F44CFD1DF8"};

    /// Answers the frames copied, which may be fewer than asked for anywhere in the stream: 0 at the end, -1 on
    /// failure.
    virtual int32_t read(int32_t frameCount, void* buffer) = 0;
    virtual int32_t reserved4() { return 0; }
    /// Answers the frame reached, at or before the one asked for. The first packet of a compressed stream that is
    /// decoded after a seek lacks what its predecessor would have added to it.
    virtual int64_t setPosition(int64_t frame) = 0;
    virtual int64_t getPosition() = 0;
    virtual int32_t reserved7() { return 0; }
};

/// Makes sample sources, each with a position of its own that starts at 0.
struct IAudioSampleSourceFactory : IUnknown {
    static constexpr InterfaceId<IAudioSampleSourceFactory> iid{"C2B7896B-69A8-44D5-8F06-E93733A35FF7"};

    /// Owned, or null. `reserved` must be false.
    virtual IAudioSampleSource* createSampleSource(bool reserved) = 0;
};

} // namespace Tollerwyn::Video
