#pragma once

#include "core/source/common/lockable_buffer.h"
#include "core/source/common/media_sample.h"
#include "morvelt/media_attributes.h"

// What a reader framework makes. Every pointer that an operation answers is owned, or null.

namespace Tollerwyn::Video {

/// How a read from a stream went.
enum class StreamStatus : uint32_t {
    Ok = 0,
    Failed = 1,
    /// Video: no sample at that index. Sound: the block delivered is the last.
    End = 3,
    /// Sound: the position lies outside the track.
    OutOfRange = 4,
    /// Sound: a host's reader gave nothing for the position.
    Exhausted = 5,
};

struct StreamSampleResult {
    IPtr<IMediaSample> sample;
    StreamStatus status = StreamStatus::End;
};

/// The compressed samples of a video track, by their index in decode order.
struct IVideoStreamReader : IUnknown {
    static constexpr InterfaceId<IVideoStreamReader> iid{"05A43C67-A031-8641-0B5B-FBBB0712832C"};

    /// One set for all users of the stream, made by createMediaAttributes: keys are added to it while others read.
    virtual IMediaAttributes* getMediaInfo() = 0;
    /// The timing alone.
    virtual StreamSampleResult getSampleInfo(int64_t index) = 0;
    virtual StreamSampleResult readSample(int64_t index) = 0;
    /// Holds the reader for the calling thread across several calls. The lock is recursive.
    virtual void lockReader(bool lock) = 0;
};

/// A video stream that can tell how far decoding must go from a sync sample before what it shows is whole, as in a
/// stream whose intra coding is spread over many pictures.
struct IRecoveryPoints : IUnknown {
    static constexpr InterfaceId<IRecoveryPoints> iid{"3F0B2D6E-8C41-4E7A-9B55-61D0C2A7E913"};

    /// A sync sample whose units before its first slice cannot be read whole, so what they state is not known.
    static constexpr int64_t kUnreadable = -1;

    /// For a sync sample: how many frame numbers later the pictures are whole; 0 for one that is whole itself, or
    /// whose stream does not say; kUnreadable. Reads the head of the sample, under the reader's lock.
    virtual int64_t recoveryFrames(int64_t index) = 0;
    /// Whether the picture of a sample is one that others may refer to, and so takes a frame number of its own; true
    /// if that cannot be told. Reads the head of the sample, under the reader's lock.
    virtual bool isReference(int64_t index) = 0;
};

/// The packets of a sound track, read in order from a position.
struct IAudioPacketStream : IUnknown {
    static constexpr InterfaceId<IAudioPacketStream> iid{"00F122C9-5E8A-DD4F-AD16-AB48B6B4C718"};

    virtual IMediaAttributes* getMediaInfo() = 0;
    /// Answers the packet reached.
    virtual int64_t setPosition(int64_t packet) = 0;
    /// As many packets as the container keeps together.
    virtual IBufferImage* read(StreamStatus* status) = 0;
};

/// An opened file.
struct IMediaReader : IUnknown {
    virtual IVideoStreamReader* getVideoStream(uint32_t index) = 0;
    /// A new stream, with a position of its own, at each call.
    virtual IAudioPacketStream* getAudioStream(uint32_t index) = 0;
    virtual IMediaAttributes* getMediaInfo() = 0;
};

/// A file that is opened on first use.
struct IReaderHandle : IUnknown {
    virtual IMediaReader* getReader() = 0;
};

} // namespace Tollerwyn::Video
