/*
 * Pairs a video stream's decoder with a chain of image filters, and hands out task groups that
 * decode the packages of a context and then filter them. open() and reconfigure() build the new
 * chain in locals and install it last, through configured(), which also moves the serial on. A
 * non-empty stages_ marks the stream as open: open() refuses while it is filled, and reconfigure()
 * while it is empty.
 */
#include "engine/source/playback/video_access_stream2.h"

#include "base/string_object.h"
#include "core/source/common/color_matrix.h"
#include "core/source/common/image_frame.h"
#include "core/source/common/media_attr.h"
#include "engine/source/frameworks/framework_managers.h"
#include "engine/source/playback/decode_task.h"
#include "engine/source/playback/video_sample_access.h"

namespace Tollerwyn::Video {
namespace {

// Keeps the serial to 27 bits, so 0x7FFFFFF is followed by 0. UINT32_MAX, the default streamSerial
// of a SampleKey, lies outside that range and never equals a stream's serial.
constexpr uint32_t kSerialMask = 0x7FFFFFF;

/// The record of the first of these sets that has all of it.
template <class Record>
std::optional<Record> firstOf(Result (*getter)(AttributeSetRef, Record&), std::initializer_list<AttributeSetRef> sets)
{
    // The order of the sets is their priority. Each turn starts with a fresh record, so nothing
    // from a set that failed is mixed into the answer.
    for (const AttributeSetRef set : sets) {
        if (Record record; getter(set, record) == Result::Ok)
            return record;
    }
    return std::nullopt;
}

/// The first stage of every stream: it tells a frame that does not know it how it is shown.
class CleanApertureFilter final : public Implements<IImageFilter> {
public:
    CleanApertureFilter(AttributeSetRef decoderFormat, AttributeSetRef streamInfo, AttributeSetRef request)
        : aperture_(firstOf(MediaAttr::getCleanAperture, {decoderFormat, streamInfo}).value_or(Rect{})),
          displaySize_(firstOf(MediaAttr::getImgDisplaySize, {decoderFormat, streamInfo}).value_or(Size{})),
          colorCodes_(firstOf(MediaAttr::getImgColor, {request, decoderFormat, streamInfo})
                          .value_or(defaultColorCodes(displaySize_)))
    {}

    IMediaSample* process(IMediaSample* frame) override
    {
        return createCroppedImage(frame, aperture_, displaySize_, colorCodes_).take();
    }
    IMediaAttributes* getOutputAttributes() override { return nullptr; }

private:
    const Rect aperture_;
    // Must stay declared before colorCodes_, whose default is worked out from it: members are
    // initialised in the order of their declaration.
    const Size displaySize_;
    const ColorCodes colorCodes_;
};

// A size that is missing counts as Size{}. If the request names none, a silent decoder on a stream
// of 1920 by 1080 needs filtering, while two silent sets do not.
bool needsFiltering(AttributeSetRef decoderFormat, AttributeSetRef streamInfo, AttributeSetRef request)
{
    const auto displaySizeOf = [](AttributeSetRef set) { return firstOf(MediaAttr::getImgDisplaySize, {set}); };
    return !MediaAttr::matches(request, decoderFormat) ||
           (!displaySizeOf(request) &&
            displaySizeOf(decoderFormat).value_or(Size{}) != displaySizeOf(streamInfo).value_or(Size{}));
}

void runStages(const std::vector<IPtr<IImageFilter>>& stages, ISamplePackageContext& context, ITaskControl& control)
{
    for (SamplePackage& package : context.getPackages()) {
        for (const auto& stage : stages) {
            // Asked before each stage, so a stop can leave one package with part of the chain
            // applied and the later ones with none of it.
            if (control.isStopped())
                return;
            // The package holds its old frame until the stage has returned, then takes over the
            // reference it was given. If a stage answers null, the rest of the chain is skipped
            // for that package.
            if (package.frame)
                package.frame = adopt(stage->process(package.frame.get()));
        }
    }
}

} // namespace

Result VideoAccessStream2::open(IMediaAttributes* attributes)
{
    std::lock_guard lock(mutex_);
    const auto what = [this] { return "the opening of video stream " + std::to_string(streamIndex_); };
    return guardedAndLogged(setupFailures_, what, Result::False, [&] {
        const auto stream = stages_.empty() ? getVideoStream() : nullptr;
        if (!stream)
            return Result::False;
        streamInfo_ = adopt(stream->getMediaInfo());
        const auto decoder = makeDecoder(attributes);
        Stages stages = makeStages(decoder.get(), attributes);
        if (stages.empty())
            return Result::False;

        IPtr<IVideoSampleAccess> access;
        // A stream that is itself a provider has to deliver: if it declines, the opening fails,
        // and the general VideoSampleAccess is not tried in its place.
        if (const auto provider = query<ISampleAccessProvider>(stream); !provider)
            access = VideoSampleAccess::create(stream.get(), decoder.get());
        else if (provider->createSampleAccess(decoder.get(), access.put()) != Result::Ok)
            return Result::False;
        sampleAccess_ = std::move(access);
        return configured(std::move(stages));
    });
}

Result VideoAccessStream2::close()
{
    std::lock_guard lock(mutex_);
    // Empties the mark of an open stream, so that open() is accepted again. Groups created earlier
    // keep their own copy of the stages.
    stages_.clear();
    return Result::Ok;
}

Result VideoAccessStream2::reconfigure(IMediaAttributes* attributes)
{
    std::lock_guard lock(mutex_);
    const auto what = [this] { return "a new format for video stream " + std::to_string(streamIndex_); };
    return guardedAndLogged(setupFailures_, what, Result::False, [&] {
        // For a closed stream the decoder is null, which makeStages() answers with an empty chain,
        // so this ends in False too.
        const auto decoder = stages_.empty() ? nullptr : makeDecoder(attributes);
        Stages stages = makeStages(decoder.get(), attributes);
        if (stages.empty())
            return Result::False;
        // Comes after the check of the stages, because a decoder swapped in earlier would remain
        // in use if no chain could be made for it.
        if (sampleAccess_)
            sampleAccess_->setDecoder(decoder.get());
        return configured(std::move(stages));
    });
}

ITaskGroup* VideoAccessStream2::createDecodeTaskGroup(ISamplePackageContext* context, bool holdReader) const
{
    std::lock_guard lock(mutex_);
    auto decodeTask = context ? createDecodeTask(sampleAccess_.get(), *context, !holdReader, decodeFailures_) : nullptr;
    if (!decodeTask)
        return nullptr;
    auto group = makeObject<TaskGroup<ISamplePackageContext>>(IPtr(context));
    group->appendTask(std::move(decodeTask));
    if (!stages_.empty()) {
        // Appended after the decode task, whose frames it works on. The stages are captured by
        // copy, so a later reconfigure() or close() does not change them under a group that runs.
        group->appendTask([stages = stages_](ISamplePackageContext& packages, ITaskControl& control) {
            runStages(stages, packages, control);
            return true;
        });
    }
    return group.take();
}

IPtr<IVideoStreamReader> VideoAccessStream2::getVideoStream() const
{
    const auto reader = source_ && streamIndex_ >= 0 ? adopt(source_->getReader()) : nullptr;
    return reader ? adopt(reader->getVideoStream(streamIndex_)) : nullptr;
}

IPtr<IVideoDecoder> VideoAccessStream2::makeDecoder(IMediaAttributes* attributes) const
{
    const auto* manager = findService<VideoDecoderFrameworkManager>();
    if (!manager || !streamInfo_)
        return nullptr;
    const auto message = makeObject<StringObject>();
    auto decoder = manager->createDecoder(streamInfo_.get(), attributes, message.get());
    // The first decoder stands, even if it is null, when no message came with it or the attributes
    // suppress messages. Otherwise the built-in one replaces it.
    if (message->isEmpty() || MediaAttr::getVideoInternalSuppressErrorMessage(attributes).value_or(false))
        return decoder;
    return manager->createBuiltInDecoder(streamInfo_.get(), attributes, message.get());
}

VideoAccessStream2::Stages VideoAccessStream2::makeStages(IVideoDecoder* decoder, IMediaAttributes* attributes) const
{
    if (!decoder)
        return {};
    const auto decoderFormat = adopt(decoder->getMediaInfo());
    Stages stages;
    if (needsFiltering(decoderFormat, streamInfo_, attributes)) {
        // What the decoder does not say about its frames is as in the stream.
        const auto source = createMediaAttributes();
        MediaAttr::copy(streamInfo_, source);
        MediaAttr::copy(decoderFormat, source);
        if (const auto* manager = findService<FilterFrameworkManager>())
            stages = manager->createFilter(source.get(), attributes);
        // Here a conversion is needed and no filter offers it, which has to count as a failure.
        // Going on would leave the aperture filter alone in the chain, and that looks like
        // success.
        if (stages.empty())
            return {};
    }
    stages.insert(stages.begin(), makeObject<CleanApertureFilter>(decoderFormat, streamInfo_, attributes));
    return stages;
}

Result VideoAccessStream2::configured(Stages stages)
{
    stages_ = std::move(stages);
    // Changed under the lock but read by getSerial() without it, hence atomic. The first
    // successful open() turns the initial 1 into 2.
    serial_ = (serial_ + 1) & kSerialMask;
    return Result::Ok;
}

} // namespace Tollerwyn::Video
