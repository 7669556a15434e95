#pragma once

#include "engine/source/frameworks/media_reader.h"
#include "engine/source/frameworks/video_decoder.h"

#include <cstdint>

// How a decode task gets from a frame's number to the samples that it must feed. Samples and frames that an operation
// answers are owned, or null.

namespace Tollerwyn::Video {

/// The frame or sample index that lookups answer when there is none, and that asks for none.
inline constexpr int64_t kNoFrame = -1;
/// The presentation time that lookups answer when it is not known.
inline constexpr int64_t kUnknownTime = -1;
/// The presentation time from which a run's pictures are whole, if none of them is.
inline constexpr int64_t kNeverWhole = INT64_MAX;

/// One task's walk over a stream. It answers ISyncFrameCursor or IGopFrameCursor.
struct IFrameCursor : IUnknown {
    static constexpr InterfaceId<IFrameCursor> iid{"40DC0E75-088C-4EF0-ABD9-A7C6264FAE07"};

    /// Gives up the reader's lock, which the cursor takes when it reads.
    virtual void releaseReader() = 0;
};

/// For a stream in which every sample decodes on its own.
struct ISyncFrameCursor : IFrameCursor {
    static constexpr InterfaceId<ISyncFrameCursor, IFrameCursor> iid{"8DC5678F-886A-4C1F-A43C-085846A3B6F0"};

    /// The sample of that frame.
    virtual IMediaSample* sampleAt(int64_t frameIndex) = 0;
};

/// For a stream of groups of pictures.
struct IGopFrameCursor : IFrameCursor {
    static constexpr InterfaceId<IGopFrameCursor, IFrameCursor> iid{"8C526D8F-0F7A-4B13-95D4-F18FE193F2CB"};

    /// Plans the run of samples that leads to a frame. Answers its index if the current run goes on, one more if a new
    /// run starts, and kNoFrame if there is no such frame. Frame kNoFrame ends the run.
    virtual int64_t prepare(int64_t frameIndex, int64_t followingFrameIndex) = 0;
    /// Moves the run's start to the group before.
    virtual bool stepBack() = 0;
    virtual IMediaSample* next() = 0;
    /// The presentation time from which the run's pictures are what a decode from the stream's start gives;
    /// kUnknownTime if they all are, kNeverWhole if none is: a run that starts at a recovery point shows nothing whole
    /// before the recovery is complete.
    virtual int64_t firstWholeTime() = 0;
};

/// A stream together with its decoder, and the frames that were decoded ahead of their request.
struct IVideoSampleAccess : IUnknown {
    static constexpr InterfaceId<IVideoSampleAccess> iid{"5C8CAF17-2E64-441A-8D14-33ED4B4ACE6D"};

    virtual Result createCursor(IFrameCursor** cursor) = 0;
    virtual Result getDecoder(IVideoDecoder** decoder) = 0;
    /// Of the picture of the frame with that number in display order, as the decoder gives it; kUnknownTime when it is
    /// not known. A frame that holds the stream's first whole picture answers that picture's time, which may be known
    /// only once the first cursor has been made.
    virtual int64_t presentationTimeOf(int64_t frameIndex) = 0;
    /// Of the frame itself. A frame that holds a later one's picture, before the stream's first, has a time of its own.
    virtual int64_t shownTimeOf(int64_t frameIndex) = 0;
    /// Takes over the caller's reference.
    virtual void stashFrame(IMediaSample* frame, int64_t presentationTime) = 0;
    /// Also drops the stashed frames before that time.
    virtual IMediaSample* takeFrame(int64_t presentationTime) = 0;
    virtual void clearStash() = 0;
    virtual Result setDecoder(IVideoDecoder* decoder) = 0;
};

/// A stream that plans its own runs, as those of a host's reader do.
struct ISampleAccessProvider : IVideoStreamReader {
    static constexpr InterfaceId<ISampleAccessProvider, IVideoStreamReader> iid{"D21FA76E-CCC3-42D8-A6ED-DB1F2C0D9A40"};

    virtual Result createSampleAccess(IVideoDecoder* decoder, IVideoSampleAccess** access) = 0;
};

} // namespace Tollerwyn::Video
