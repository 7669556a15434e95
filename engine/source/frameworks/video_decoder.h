#pragma once

#include "core/source/common/media_sample.h"
#include "morvelt/media_attributes.h"

#include <optional>

namespace Tollerwyn::Video {

enum class DecoderStatus : uint32_t {
    Ok = 0,
    /// No frame is ready.
    NeedsInput = 1,
    /// The sample was not taken: fetch the waiting frames, then send it again.
    Busy = 2,
    /// The output format changed twice within one fetch.
    FormatUnstable = 3,
    /// A sample could not be converted or a frame not be made. Some decoders also answer a control code with it.
    NotProduced = 4,
    /// The sample has no timing or no data.
    BadSample = 5,
    NoSample = 6,
    /// No held frame matches.
    NoFrame = 7,
    /// The control code means nothing to this decoder.
    Unsupported = 8,
    EndOfStream = 9,
    /// Decoding cannot start here: go back to an earlier key frame.
    NeedsKeyFrame = 10,
    Failed = 11,
};

enum class DecoderControl : uint32_t {
    /// Drop all state, after a failed sample.
    Reset = 0,
    /// No more samples follow: give out what is held.
    Drain = 1,
    /// A new run of samples starts: drop what is pending.
    StartRun = 2,
    /// The frames of the samples that follow are not wanted.
    DiscardFrames = 3,
    DeliverFrames = 4,
};

/// Names a frame by its times, in the stream's units.
struct FrameTimeRecord {
    std::optional<int64_t> earliest;
    /// The time of the wanted frame; in the record of a fed sample, its decode time.
    std::optional<int64_t> time;
    std::optional<int64_t> reserved;
    std::optional<int64_t> presentationTime;
};

struct ISampleInput : IUnknown {
    static constexpr InterfaceId<ISampleInput> iid{"611D2059-10FB-2040-00A4-C5C5E38689A3"};

    /// Takes over one reference of the sample, also when it fails.
    virtual DecoderStatus processSample(IMediaSample* sample) = 0;
};

struct IDecoderState : IUnknown {
    static constexpr InterfaceId<IDecoderState> iid{"E52CEE7E-3F63-D94B-92AB-916501A51288"};

    /// Whether the wanted frame can be had without feeding its sample again.
    virtual bool canServe(const FrameTimeRecord& request) = 0;
    /// Writes the times of the last sample fed into each record's `time`, where the decoder keeps them.
    virtual Result lastInputTimes(FrameTimeRecord* decodeTime, FrameTimeRecord* presentationTime) = 0;
};

/// Every frame carries the presentation time of the sample that it came from.
struct IFrameOutput : IUnknown {
    static constexpr InterfaceId<IFrameOutput> iid{"C1BCDD23-9D47-DD48-A2F6-3A5300FC71DD"};

    /// The borrowed frame that the decoder holds for the request, or null.
    virtual IMediaSample* getHeldFrame(DecoderStatus* status, const FrameTimeRecord& request) = 0;
    /// The next frame, owned; the decoder holds it too until `releaseFrame`. Null comes with a status other than Ok.
    virtual IMediaSample* fetchFrame(DecoderStatus* status) = 0;
    /// Drops the decoder's own reference.
    virtual void releaseFrame(IMediaSample* frame) = 0;
};

/// What a video-decoder framework makes. Every pointer that an operation answers is owned, or null.
struct IVideoDecoder : IUnknown {
    static constexpr InterfaceId<IVideoDecoder> iid{"B78EEF05-0A7D-7D4F-A1D7-A67E2A4B728E"};

    /// The format of the frames.
    virtual IMediaAttributes* getMediaInfo() = 0;
    virtual DecoderStatus control(DecoderControl code) = 0;
    virtual ISampleInput* getSampleInput() = 0;
    virtual IDecoderState* getDecoderState() = 0;
    virtual IFrameOutput* getFrameOutput() = 0;
};

} // namespace Tollerwyn::Video
