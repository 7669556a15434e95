/*
 * Supplies what a decoder needs when one object plays all the roles and keeps a single picture. A
 * derived class passes each decoded picture to handOut, which replaces the held frame;
 * getHeldFrame can then offer it again until releaseFrame or the next picture ends that.
 */
#pragma once

#include "core/source/common/image_frame.h"
#include "core/source/common/sample_timing.h"
#include "engine/source/frameworks/video_decoder.h"

namespace Tollerwyn::Video {

/// A decoder that is one object with all the roles, and holds only the frame that it handed out last.
class SingleFrameDecoder : public Implements<IVideoDecoder, ISampleInput, IDecoderState, IFrameOutput> {
public:
    IMediaAttributes* getMediaInfo() final { return retained(mediaInfo_); }
    ISampleInput* getSampleInput() final { return retained(this); }
    IDecoderState* getDecoderState() final { return retained(this); }
    IFrameOutput* getFrameOutput() final { return retained(this); }

    IMediaSample* getHeldFrame(DecoderStatus* status, const FrameTimeRecord& request) final
    {
        *status = holds(request) ? DecoderStatus::Ok : DecoderStatus::NoFrame;
        // Borrowed, unlike the result of handOut: no reference is added, so the caller must not
        // release it as its own.
        return *status == DecoderStatus::Ok ? heldFrame_.get() : nullptr;
    }

    void releaseFrame(IMediaSample* frame) final
    {
        // A frame that has since been replaced leaves the newer one in place.
        if (frame == heldFrame_.get())
            heldFrame_.reset();
    }

protected:
    explicit SingleFrameDecoder(IPtr<IMediaAttributes> mediaInfo) : mediaInfo_(std::move(mediaInfo)) {}

    bool holds(const FrameTimeRecord& request) const
    {
        // A request with time 0 matches nothing, not even a held picture whose time is 0.
        return request.time && timesOf(heldFrame_.get()).presentationTime == request.time;
    }

    /// What `fetchFrame` answers for a picture.
    IMediaSample* handOut(ISampleTiming* timing, IVideoImage* image, DecoderStatus* status)
    {
        heldFrame_ = makeImageFrameForSource(timing, image);
        *status = DecoderStatus::Ok;
        return retained(heldFrame_);
    }

private:
    const IPtr<IMediaAttributes> mediaInfo_;
    IPtr<IMediaSample> heldFrame_;
};

} // namespace Tollerwyn::Video
