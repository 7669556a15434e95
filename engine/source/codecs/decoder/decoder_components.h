#pragma once

#include "base/failure_log.h"
#include "engine/source/codecs/converters/stream_converter.h"
#include "engine/source/codecs/decoder/held_frame_list.h"
#include "engine/source/frameworks/component.h"
#include "engine/source/frameworks/video_decoder.h"

#include <span>

// The stages of a video decoder, in chain order. They share one DecoderItem, which their decoder owns.

namespace Tollerwyn::Video {

/// What is on its way through the chain: a compressed sample, then the converted sample, then the frame.
struct DecoderItem {
    IPtr<IMediaSample> object;
    /// What `processSample` answers if a stage fails.
    DecoderStatus status = DecoderStatus::Failed;
};

/// Runs each sample through the rest of the chain.
class SampleInputComponent final : public ComponentObject<ISampleInput> {
public:
    explicit SampleInputComponent(DecoderItem& item) : item_(item) {}

    DecoderStatus processSample(IMediaSample* sample) override;

private:
    DecoderItem& item_;
    FailureLog failures_{"A decoder"};
};

/// Brings a sample into the form that the codec wants.
class ProcessingComponent final : public ComponentObject<> {
public:
    /// Null if the context has no converter of that kind. `target` and `allocator` are the converter's arguments.
    static IPtr<IComponentObject> create(IUnknown* context, DecoderItem& item, ConverterKind kind,
                                         IPtr<IMediaAttributes> target, IPtr<IImageAllocator> allocator);

    ProcessingComponent(DecoderItem& item, IPtr<IElementaryStreamConverter> converter, IPtr<IMediaAttributes> target,
                        IPtr<IImageAllocator> allocator);

    bool start() override;

private:
    DecoderItem& item_;
    IPtr<IElementaryStreamConverter> converter_;
    IPtr<IMediaAttributes> target_;
    IPtr<IImageAllocator> allocator_;
};

/// The base of a codec that makes one frame of each sample, and keeps nothing between samples.
class CodecComponent : public ComponentObject<IDecoderState> {
public:
    explicit CodecComponent(DecoderItem& item) : item_(item) {}

    bool start() final;
    bool canServe(const FrameTimeRecord&) final { return false; }
    Result lastInputTimes(FrameTimeRecord*, FrameTimeRecord*) final { return Result::False; }

protected:
    /// The frame, with that timing, or null. `bytes` is never empty.
    virtual IPtr<IMediaSample> decode(std::span<const uint8_t> bytes, ISampleTiming* timing) = 0;

private:
    DecoderItem& item_;
};

/// Holds the frames of such a codec. Both ways of asking give the newest.
class FrameOutputComponent final : public ComponentObject<IFrameOutput> {
public:
    explicit FrameOutputComponent(DecoderItem& item) : item_(item) {}

    bool start() override;
    uint32_t control(uint32_t code) override;

    IMediaSample* getHeldFrame(DecoderStatus* status, const FrameTimeRecord& request) override;
    IMediaSample* fetchFrame(DecoderStatus* status) override { return retained(getHeldFrame(status, {})); }
    void releaseFrame(IMediaSample* frame) override { frames_.detach(frame); }

private:
    DecoderItem& item_;
    HeldFrameList frames_;
};

} // namespace Tollerwyn::Video
