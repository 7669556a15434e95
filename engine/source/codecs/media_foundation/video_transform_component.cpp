/*
 * Feeds compressed samples to a transform and takes decoded frames out, matching the two ends by
 * presentation time. `start` feeds one sample; a fetch runs `produceOutput` until a frame turns up
 * that is due for delivery, and `heldFrames_` keeps it. Reset and StartRun empty the records and
 * turn delivery off, so DeliverFrames has to come before the samples whose frames are wanted. The
 * first sample of a run must be a key frame.
 */
#include "engine/source/codecs/media_foundation/video_transform_component.h"

#include <algorithm>

namespace Tollerwyn::Video {

using Platform::ComPtr;

namespace {

std::optional<int64_t> timeOf(IMFSample& sample)
{
    LONGLONG time = 0;
    return SUCCEEDED(sample.GetSampleTime(&time)) ? std::optional<int64_t>(time) : std::nullopt;
}

IMediaSample* answer(DecoderStatus outcome, const HeldFrameList& frames, DecoderStatus* status)
{
    if (status)
        *status = outcome;
    // Only after Ok has `holdNextFrame` just added a frame; otherwise the newest one would be an
    // old frame.
    return outcome == DecoderStatus::Ok ? frames.newest() : nullptr;
}

} // namespace

MediaFoundationTransformComponent::MediaFoundationTransformComponent(DecoderItem& item,
                                                                     MediaFoundationVideoStreamInfo stream,
                                                                     VideoDecoderTransform decoder,
                                                                     IPtr<MediaFoundationSampleFactory> sampleFactory)
    : item_(item), stream_(std::move(stream)), sampleFactory_(std::move(sampleFactory)), decoder_(std::move(decoder))
{}

bool MediaFoundationTransformComponent::start()
{
    const DecoderStatus status = feed(item_.object.get());
    if (status != DecoderStatus::Ok)
        item_.status = status;
    return status == DecoderStatus::Ok;
}

DecoderStatus MediaFoundationTransformComponent::feed(IMediaSample* sample)
{
    IMFSample* native = nativeSampleOf(sample);
    if (!native)
        return DecoderStatus::Failed;
    const SampleTimes times = timesOf(sample);
    // An empty `lastInput_` marks the start of a run. A sample not known to be a key frame counts
    // as none.
    if (!lastInput_ && times.isKeyFrame != true)
        return DecoderStatus::NeedsKeyFrame;
    if (!times.presentationTime || !times.decodeTime)
        return DecoderStatus::BadSample;

    const FedSample fed{*times.decodeTime, *times.presentationTime};
    // `lowerBound_` starts at the largest time, so the first wanted sample lowers it. Fed with the
    // times 100, 60 and 80, it goes to 100, then to 60, and stays there. The transform is told
    // before it gets the sample, or it could treat that frame as one that nobody needs.
    if (!discardOutput_ && fed.presentationTime < lowerBound_) {
        lowerBound_ = fed.presentationTime;
        transform().SetOutputBounds(lowerBound_, kUnbounded);
    }
    // MF_E_NOTACCEPTING means that output has to be taken out first. A sample is recorded only
    // once it is accepted, so one that met Busy can be fed again without being counted twice.
    if (const HRESULT result = transform().ProcessInput(0, native, 0); FAILED(result))
        return result == MF_E_NOTACCEPTING ? DecoderStatus::Busy : DecoderStatus::NoSample;

    lastInput_ = fed;
    inFlight_.push_back(fed);
    if (!discardOutput_)
        pendingTimes_.push_back(fed.presentationTime);
    return DecoderStatus::Ok;
}

uint32_t MediaFoundationTransformComponent::control(uint32_t code)
{
    // A code that matches no case changes nothing and is answered as done.
    bool done = true;
    switch (static_cast<DecoderControl>(code)) {
    case DecoderControl::Reset:
        done = restart();
        break;
    case DecoderControl::Drain:
        done = send(MFT_MESSAGE_COMMAND_DRAIN);
        break;
    case DecoderControl::StartRun:
        done = flush();
        break;
    case DecoderControl::DiscardFrames:
        discardOutput_ = true;
        break;
    case DecoderControl::DeliverFrames:
        discardOutput_ = false;
        break;
    }
    return static_cast<uint32_t>(okIf(done));
}

bool MediaFoundationTransformComponent::restart()
{
    // Unlike in `flush`, the records go first, and are gone even if a message then fails.
    forgetRun();
    if (!send(MFT_MESSAGE_COMMAND_FLUSH) || !send(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING) ||
        !send(MFT_MESSAGE_NOTIFY_START_OF_STREAM))
        return false;
    closeOutput();
    return true;
}

bool MediaFoundationTransformComponent::flush()
{
    if (!send(MFT_MESSAGE_COMMAND_FLUSH))
        return false;
    // After a refused flush the transform may still hold the samples, so the records are cleared
    // only here.
    forgetRun();
    closeOutput();
    return true;
}

void MediaFoundationTransformComponent::forgetRun()
{
    lastInput_.reset();
    inFlight_.clear();
    pendingTimes_.clear();
    heldFrames_.clear();
}

void MediaFoundationTransformComponent::closeOutput()
{
    discardOutput_ = true;
    lowerBound_ = kUnbounded;
    // With both bounds at the largest time, no frame is asked for; `feed` lowers the first one
    // again once delivery is on.
    transform().SetOutputBounds(kUnbounded, kUnbounded);
}

IMediaSample* MediaFoundationTransformComponent::getHeldFrame(DecoderStatus* status, const FrameTimeRecord& request)
{
    // This return leaves `*status` unwritten.
    if (!request.time)
        return nullptr;
    // Lets the transform skip work on frames before `earliest`; without one, the bound is 0.
    transform().SetOutputBounds(request.earliest.value_or(0), kUnbounded);
    return answer(holdNextFrame(request.time), heldFrames_, status);
}

IMediaSample* MediaFoundationTransformComponent::fetchFrame(DecoderStatus* status)
{
    return retained(answer(holdNextFrame(std::nullopt), heldFrames_, status));
}

DecoderStatus MediaFoundationTransformComponent::holdNextFrame(std::optional<int64_t> wantedTime)
{
    TransformOutput output = produceOutput();
    if (output.result == MF_E_TRANSFORM_NEED_MORE_INPUT)
        return DecoderStatus::NeedsInput;
    // `produceOutput` has already followed one change, so this is a second one within the same
    // call.
    if (output.result == MF_E_TRANSFORM_STREAM_CHANGE)
        return DecoderStatus::FormatUnstable;
    if (output.result != S_OK || !output.sample)
        return DecoderStatus::Failed;

    const auto time = timeOf(*output.sample);
    // With 0, 40, 80 and 120 in flight, a frame at 80 leaves only 120. A missing time compares
    // below every value and so removes nothing. This comes before the check of the wanted time, so
    // that a lost frame is accounted for as well.
    std::erase_if(inFlight_, [&](const FedSample& fed) { return fed.presentationTime <= time; });
    if (wantedTime && time != wantedTime)
        return DecoderStatus::NoFrame;

    IPtr<IMediaSample> frame = makeFrame(std::move(output.sample));
    if (!frame)
        return DecoderStatus::NotProduced;
    heldFrames_.push(std::move(frame));
    return DecoderStatus::Ok;
}

/// Runs the transform up to its next sample that is to be delivered, following one change of format on the way.
TransformOutput MediaFoundationTransformComponent::produceOutput()
{
    bool formatChanged = false;
    for (;;) {
        ComPtr<IMFSample> target = makeOutputSample();
        // Noted for `makeFrame`, and before the target is moved away.
        transformProvidesSamples_ = !target;
        TransformOutput output = processOutput(transform(), std::move(target));
        // The exchange lets one change through per call. A second goes to the branch below, where
        // it has no sample and is returned as it is. A sample that is not due for delivery meets
        // neither condition: it is dropped, and the loop runs on.
        if (output.result == MF_E_TRANSFORM_STREAM_CHANGE && !std::exchange(formatChanged, true)) {
            if (!followFormatChange())
                return {MF_E_INVALIDMEDIATYPE};
        } else if (!output.sample || claimDelivery(*output.sample)) {
            return output;
        }
    }
}

ComPtr<IMFSample> MediaFoundationTransformComponent::makeOutputSample()
{
    constexpr DWORD kOwnSamples = MFT_OUTPUT_STREAM_PROVIDES_SAMPLES | MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES;
    MFT_OUTPUT_STREAM_INFO info{};
    // Null asks the transform to bring its own sample; that is also tried when its stream
    // information cannot be read.
    if (FAILED(transform().GetOutputStreamInfo(0, &info)) || (info.dwFlags & kOwnSamples))
        return nullptr;
    return sampleFactory_->createSample(info.cbSize, info.cbAlignment, MemorySlot::Frames, true);
}

bool MediaFoundationTransformComponent::followFormatChange()
{
    ComPtr<IMFMediaType> type;
    // The geometry is read from the type now in force, so the selection has to come first.
    return selectOutputType(transform(), stream_.outputSubtype) &&
           SUCCEEDED(transform().GetOutputCurrentType(0, type.put())) && stream_.updateOutputFormat(*type);
}

/// Each pending time is delivered once. A sample without a time cannot be judged, and passes.
bool MediaFoundationTransformComponent::claimDelivery(IMFSample& sample)
{
    const auto time = timeOf(sample);
    // All equal times go at once: if two samples were fed with 40, the first frame at 40 claims
    // both entries and a second one is dropped.
    return !time || std::erase(pendingTimes_, *time) > 0;
}

IPtr<IMediaSample> MediaFoundationTransformComponent::makeFrame(ComPtr<IMFSample> sample)
{
    // The description is taken after `produceOutput` has followed a change of format, so it fits
    // this sample.
    IPtr<IMediaSample> frame =
        MediaFoundationSampleFactory::wrapSample(std::move(sample), stream_.frameDescription(), FrameLockMode::Read);
    // A transform has only so many samples of its own, and stalls unless they come back at once.
    return transformProvidesSamples_ ? sampleFactory_->frameFromSampleWithFactory(frame.get()) : frame;
}

bool MediaFoundationTransformComponent::canServe(const FrameTimeRecord& request)
{
    // Stays true from the feeding of a sample until output reaches its presentation time. A
    // request without a time matches nothing.
    return std::ranges::any_of(inFlight_, [&](const FedSample& fed) { return fed.decodeTime == request.time; });
}

Result MediaFoundationTransformComponent::lastInputTimes(FrameTimeRecord* decodeTime, FrameTimeRecord* presentationTime)
{
    // Before the first input of a run both records are left as they were, and the answer is still
    // Ok.
    if (lastInput_ && decodeTime)
        decodeTime->time = lastInput_->decodeTime;
    if (lastInput_ && presentationTime)
        presentationTime->time = lastInput_->presentationTime;
    return Result::Ok;
}

} // namespace Tollerwyn::Video
