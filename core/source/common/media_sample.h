#pragma once

#include "morvelt/unknown.h"

namespace Tollerwyn::Video {

struct ILockableBuffer;
struct IVideoImage;

/// The times of a sample, in its stream's own units. A getter answers False, and writes nothing, for a value that was
/// never set. Decoded frames are matched to requests by their presentation time.
struct ISampleTiming : IUnknown {
    static constexpr InterfaceId<ISampleTiming> iid{"5BCA0889-2BAE-DF48-9C46-364CCCF504DD"};

    virtual void setPresentationTime(int64_t time) = 0;
    virtual Result getPresentationTime(int64_t* time) = 0;
    virtual void setDecodeTime(int64_t time) = 0;
    virtual Result getDecodeTime(int64_t* time) = 0;
    virtual void setDuration(int64_t duration) = 0;
    virtual Result getDuration(int64_t* duration) = 0;
    virtual void setKeyFrame(bool isKeyFrame) = 0;
    virtual Result getKeyFrame(bool* isKeyFrame) = 0;
};

/// A compressed sample (timing and buffer), a decoded frame (timing and image), or only the timing of either.
struct IMediaSample : IUnknown {
    static constexpr InterfaceId<IMediaSample> iid{"6FC429C6-F432-C340-948D-B2E40E7A8C91"};

    /// Owned, or null; so are the image and the buffer.
    virtual ISampleTiming* getTiming() = 0;
    /// False from a sample whose timing is fixed.
    virtual Result setTiming(ISampleTiming* timing) = 0;
    /// The borrowed IMFSample behind a sample of Media Foundation, else null.
    virtual void* nativeSample() = 0;
    virtual IVideoImage* getImage() = 0;
    virtual ILockableBuffer* getBuffer() = 0;
};

} // namespace Tollerwyn::Video
