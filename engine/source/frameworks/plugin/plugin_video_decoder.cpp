/*
 * Drives a host plug-in's decoder handle behind the module's decoder interface and translates its
 * results into decoder statuses. A sample becomes a buffer list and a record of times and flags,
 * which go through the plug-in's prepare step and then to decode. Frames come out separately,
 * through fetchFrame. Control calls flush the handle, end its stream or set whether the samples
 * that follow are marked as not wanted.
 */
#include "engine/source/frameworks/plugin/plugin_video_decoder.h"

#include "engine/source/frameworks/plugin/contiguous_sample_block.h"

namespace Tollerwyn::Video {
namespace {

DecoderStatus statusOf(Result result)
{
    return result == Result::Ok ? DecoderStatus::Ok : DecoderStatus::Failed;
}

// For the results of prepare and decode only; a control call goes through statusOf, which has no
// separate status for a missing key frame.
DecoderStatus statusOfSample(Result result)
{
    return result == PluginResult::kNeedsKeyFrame ? DecoderStatus::NeedsKeyFrame : statusOf(result);
}

} // namespace

PluginVideoDecoder::PluginVideoDecoder(IPtr<IVideoDecoderHandle> handle, IPtr<IVideoFormat> format,
                                       IPtr<IFrameAllocator> allocator, IPtr<IMediaAttributes> mediaInfo)
    : SingleFrameDecoder(std::move(mediaInfo)), format_(std::move(format)), allocator_(std::move(allocator)),
      handle_(std::move(handle))
{}

DecoderStatus PluginVideoDecoder::control(DecoderControl code)
{
    switch (code) {
    case DecoderControl::Reset:
    case DecoderControl::StartRun:
        // The flush leaves framesAreWanted_ alone, so after DiscardFrames a reset does not bring
        // frames back; only DeliverFrames does.
        return statusOf(handle_->flush(nullptr, 0));
    case DecoderControl::Drain:
        return statusOf(handle_->endOfStream(0));
    case DecoderControl::DiscardFrames:
    case DecoderControl::DeliverFrames:
        framesAreWanted_ = code == DecoderControl::DeliverFrames;
        break;
    }
    return DecoderStatus::Ok;
}

DecoderStatus PluginVideoDecoder::processSample(IMediaSample* ownedSample)
{
    // Takes over the caller's reference at once, so that it is released on every way out, the
    // early returns included.
    const auto sample = adopt(ownedSample);
    const SampleTimes times = timesOf(sample.get());
    // The key-frame mark has to be present, not true: a sample marked as no key frame passes, one
    // without the mark is refused.
    if (!times.presentationTime || !times.decodeTime || !times.isKeyFrame)
        return DecoderStatus::BadSample;
    IPtr<IBufferList> bytes = asBufferList(adopt(sample->getBuffer()).get());
    if (!bytes)
        return DecoderStatus::BadSample;

    PluginSampleRecord record{*times.presentationTime, *times.decodeTime};
    if (*times.isKeyFrame)
        record.flags |= PluginSampleRecord::kKeyFrame;
    // An unwanted sample is still sent to the decoder, since later frames may be predicted from
    // it.
    if (!framesAreWanted_)
        record.flags |= PluginSampleRecord::kFrameNotWanted;

    IPtr<IBufferList> replacement;
    // NotImplemented is no error here: the original bytes are decoded, just as when the plug-in
    // answers Ok without a replacement.
    const Result prepared = handle_->prepare(bytes.get(), &record, replacement.put());
    if (prepared != Result::Ok && prepared != Result::NotImplemented)
        return statusOfSample(prepared);
    if (prepared == Result::Ok && replacement)
        bytes = std::move(replacement);
    const Result decoded = handle_->decode(bytes.get(), &record);
    // Only decode can lead to Busy; the same result from prepare would count as a failure.
    return decoded == PluginResult::kNotTaken ? DecoderStatus::Busy : statusOfSample(decoded);
}

IMediaSample* PluginVideoDecoder::fetchFrame(DecoderStatus* status)
{
    IPtr<IVideoFrame> frame;
    PluginFrameRecord record;
    // An Ok whose frame does not answer the image interface gives NotProduced, which keeps it
    // apart from a fetch that failed.
    const Result result = handle_->fetch(frame.put(), &record);
    if (result == PluginResult::kNoFrameReady)
        *status = DecoderStatus::NeedsInput;
    else if (result == PluginResult::kEndOfStream)
        *status = DecoderStatus::EndOfStream;
    else if (result != Result::Ok)
        *status = DecoderStatus::Failed;
    else if (const auto image = query<IVideoImage>(frame.get(), IVideoImage::secondIid))
        return handOut(createSampleTiming(record.presentationTime, -1, record.duration, false).get(), image.get(),
                       status);
    else
        *status = DecoderStatus::NotProduced;
    return nullptr;
}

} // namespace Tollerwyn::Video
