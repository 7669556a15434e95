#include "engine/source/playback/decode_task.h"

#include "base/failure_log.h"
#include "core/source/common/image_frame.h"
#include "core/source/common/sample_timing.h"

#include <algorithm>
#include <thread>

namespace Tollerwyn::Video {
namespace {

/// A decoder, and the stream that it is fed from.
struct DecodeParts {
    IPtr<IVideoSampleAccess> access;
    IPtr<IVideoDecoder> decoder;
    IPtr<ISampleInput> input;
    IPtr<IFrameOutput> output;
    bool unlockEachRead;
};

struct WorkItem {
    int64_t frameIndex;
    int64_t presentationTime;
    IPtr<IMediaSample> frame;

    bool isPending() const { return frameIndex >= 0 && !frame; }
};

int64_t presentationTimeOf(IMediaSample* sample)
{
    return timesOf(sample).presentationTime.value_or(kUnknownTime);
}

/// The same picture, shown at another time.
IPtr<IMediaSample> retimed(IMediaSample& frame, int64_t presentationTime)
{
    SampleTimes times = timesOf(&frame);
    times.presentationTime = presentationTime;
    return makeObject<ImageFrame>(createSampleTiming(times).get(), adopt(frame.getImage()).get(),
                                  adopt(frame.getBuffer()).get());
}

/// One execution of a decode task.
class Decode : private DecodeParts {
public:
    Decode(const DecodeParts& parts, const std::vector<SamplePackage>& packages, ITaskControl& control)
        : DecodeParts(parts), control_(control)
    {
        for (const SamplePackage& package : packages)
            items_.push_back({package.frameIndex, access->presentationTimeOf(package.frameIndex), nullptr});
    }

    bool run(IFrameCursor* cursor);

    std::vector<SamplePackage> takePackages()
    {
        std::vector<SamplePackage> packages;
        for (WorkItem& item : items_) {
            const int64_t time = item.frame ? access->shownTimeOf(item.frameIndex) : item.presentationTime;
            packages.push_back(
                {item.frameIndex, time == item.presentationTime ? std::move(item.frame) : retimed(*item.frame, time)});
        }
        return packages;
    }

private:
    /// Why the feeding for a frame ended.
    enum class FeedEnd { Settled, OutOfSamples, NoKeyFrame };

    bool decodeSyncSamples(ISyncFrameCursor& cursor);
    bool decodeRuns(IGopFrameCursor& cursor);
    bool decodeInRun(IGopFrameCursor& cursor, const WorkItem& item, int64_t followingFrameIndex);
    bool decodeFromGroupBefore(IGopFrameCursor& cursor, const WorkItem& item, int64_t followingFrameIndex);
    std::optional<FeedEnd> feedToTheEnd(IGopFrameCursor& cursor, const WorkItem& item, bool isNewRun);
    FeedEnd feed(IGopFrameCursor& cursor, const WorkItem& item, bool isNewRun);
    void noteRunStart(IGopFrameCursor& cursor, int64_t firstTime, const WorkItem& item);
    int64_t frameAfter(size_t position) const;

    IPtr<IMediaSample> afterRead(IFrameCursor& cursor, IMediaSample* ownedSample) const;
    DecoderStatus sendSample(IMediaSample* sample, ITaskControl& interruption);
    bool collectFrames(ITaskControl& interruption);
    bool isWanted(int64_t time) const;
    void place(IPtr<IMediaSample> frame);
    void deliver(int64_t frameIndex, const IPtr<IMediaSample>& frame);
    void keepHeldFramesAndReset();
    void showFirstPictureForLeading();

    ITaskControl& control_;
    std::vector<WorkItem> items_;
    uint64_t framesFetched_ = 0;
    /// Frames before this time come out damaged: they refer to samples from before the start of the run, or the run's
    /// recovery is not complete.
    int64_t firstUndamagedTime_ = INT64_MIN;
    /// Frames before this time are shown before the first sample of the run, which was started for one of them;
    /// INT64_MIN if the run's target is not such a frame.
    int64_t leadingUntil_ = INT64_MIN;
    /// The first picture that the decoder gave in such a run.
    IPtr<IMediaSample> firstPicture_;
};

bool Decode::run(IFrameCursor* cursor)
{
    if (const auto syncCursor = query<ISyncFrameCursor>(cursor))
        return decodeSyncSamples(*syncCursor);
    const auto gopCursor = query<IGopFrameCursor>(cursor);
    if (!gopCursor)
        return false;

    const bool result = decodeRuns(*gopCursor);
    // If the stream has been reconfigured meanwhile, its new decoder must inherit neither our run nor our frames.
    IPtr<IVideoDecoder> current;
    access->getDecoder(current.put());
    if (current != decoder) {
        gopCursor->prepare(kNoFrame, kNoFrame);
        access->clearStash();
    }
    return result;
}

bool Decode::decodeSyncSamples(ISyncFrameCursor& cursor)
{
    decoder->control(DecoderControl::StartRun);
    decoder->control(DecoderControl::DeliverFrames);
    bool hasFailed = false;
    for (const WorkItem& item : items_) {
        if (!item.isPending())
            continue;
        if (control_.isStopped())
            return false;
        const auto sample = afterRead(cursor, cursor.sampleAt(item.frameIndex));
        const DecoderStatus status = sample ? sendSample(sample.get(), control_) : DecoderStatus::Ok;
        if (status != DecoderStatus::Ok && status != DecoderStatus::NeedsKeyFrame) {
            // A damaged sample must not cost the other frames of the request.
            hasFailed = true;
            keepHeldFramesAndReset();
            decoder->control(DecoderControl::DeliverFrames);
        }
    }
    decoder->control(DecoderControl::Drain);
    const bool collected = collectFrames(control_);
    access->clearStash();
    return collected && (!hasFailed || std::ranges::any_of(items_, [](const WorkItem& item) { return !!item.frame; }));
}

bool Decode::decodeRuns(IGopFrameCursor& cursor)
{
    for (size_t i = 0; i < items_.size() && !control_.isStopped(); ++i) {
        const WorkItem& item = items_[i];
        if (!item.isPending())
            continue;
        if (const auto stashed = adopt(access->takeFrame(item.presentationTime)))
            deliver(item.frameIndex, stashed);
        else if (!decodeInRun(cursor, item, frameAfter(i)))
            return false;
    }
    if (!control_.isStopped())
        return true;

    // The request that replaces this one probably wants some of the same frames.
    for (WorkItem& item : items_) {
        if (item.frame)
            access->stashFrame(item.frame.take(), item.presentationTime);
    }
    return false;
}

/// The frame that is wanted next; after the last one the request presumably keeps its stride.
int64_t Decode::frameAfter(size_t position) const
{
    if (position + 1 < items_.size())
        return items_[position + 1].frameIndex;
    const auto last = static_cast<uint64_t>(items_[position].frameIndex);
    return static_cast<int64_t>(position == 0 ? last + 1 : 2 * last - items_[position - 1].frameIndex);
}

/// False if the decoder fails while it is drained. Any other failure costs only this frame.
bool Decode::decodeInRun(IGopFrameCursor& cursor, const WorkItem& item, int64_t followingFrameIndex)
{
    firstUndamagedTime_ = INT64_MIN;
    // A run that goes on may be past the frame, which then gets a run of its own.
    for (int attempt = 0; attempt < 2 && item.isPending(); ++attempt) {
        const int64_t answer = cursor.prepare(item.frameIndex, followingFrameIndex);
        if (answer == kNoFrame)
            break;
        const bool isNewRun = answer > item.frameIndex;
        if (isNewRun) {
            access->clearStash();
            decoder->control(DecoderControl::StartRun);
        }

        const std::optional<FeedEnd> end = feedToTheEnd(cursor, item, isNewRun);
        if (!end)
            return false;
        if (*end == FeedEnd::Settled)
            break;
        if (*end == FeedEnd::OutOfSamples && isNewRun && item.isPending() && !control_.isStopped())
            return decodeFromGroupBefore(cursor, item, followingFrameIndex);
        if (isNewRun || control_.isStopped())
            break;
    }
    return true;
}

/// A decoder that starts at an intra picture which is not IDR may hold back pictures that it cannot vouch for, and
/// drop them when it is drained, as at the end of the stream. From a group earlier they come out whole.
bool Decode::decodeFromGroupBefore(IGopFrameCursor& cursor, const WorkItem& item, int64_t followingFrameIndex)
{
    if (cursor.prepare(item.frameIndex, followingFrameIndex) == kNoFrame || !cursor.stepBack()) {
        cursor.prepare(kNoFrame, kNoFrame);
        showFirstPictureForLeading();
        return true;
    }
    access->clearStash();
    decoder->control(DecoderControl::StartRun);
    firstUndamagedTime_ = INT64_MIN;
    return feedToTheEnd(cursor, item, true).has_value();
}

/// Feeds until the frame comes; a run that ends otherwise is closed, and the decoder drained if the samples ran out.
/// None if the drain fails.
std::optional<Decode::FeedEnd> Decode::feedToTheEnd(IGopFrameCursor& cursor, const WorkItem& item, bool isNewRun)
{
    const FeedEnd end = feed(cursor, item, isNewRun);
    if (end == FeedEnd::Settled)
        return end;
    cursor.prepare(kNoFrame, kNoFrame);
    if (end == FeedEnd::OutOfSamples) {
        decoder->control(DecoderControl::Drain);
        if (!collectFrames(control_))
            return std::nullopt;
    }
    return end;
}

/// Frames that are shown before a run's first sample, or before its recovery is complete, come out damaged. If the
/// target itself leads the first sample, the stream has nothing better to offer.
void Decode::noteRunStart(IGopFrameCursor& cursor, int64_t firstTime, const WorkItem& item)
{
    firstPicture_ = nullptr;
    const bool leads = item.presentationTime != kUnknownTime && firstTime > item.presentationTime;
    leadingUntil_ = leads ? firstTime : INT64_MIN;
    if (firstTime <= item.presentationTime)
        firstUndamagedTime_ = firstTime;
    if (const int64_t wholeFrom = cursor.firstWholeTime(); wholeFrom != kUnknownTime)
        firstUndamagedTime_ = std::max(firstUndamagedTime_, wholeFrom);
}

Decode::FeedEnd Decode::feed(IGopFrameCursor& cursor, const WorkItem& item, bool isNewRun)
{
    // A sample that has been read must reach the decoder, or the run could not go on.
    TaskControl uninterrupted;
    while (!item.frame && !control_.isStopped()) {
        const auto sample = afterRead(cursor, cursor.next());
        if (!sample)
            return FeedEnd::OutOfSamples;
        const int64_t time = presentationTimeOf(sample.get());
        if (std::exchange(isNewRun, false))
            noteRunStart(cursor, time, item);
        const bool awaitsFirstPicture = leadingUntil_ != INT64_MIN && !firstPicture_;
        decoder->control(isWanted(time) || awaitsFirstPicture ? DecoderControl::DeliverFrames
                                                              : DecoderControl::DiscardFrames);

        const DecoderStatus status = sendSample(sample.get(), uninterrupted);
        if (status == DecoderStatus::NeedsKeyFrame) {
            if (!cursor.stepBack())
                return FeedEnd::NoKeyFrame;
            firstUndamagedTime_ = INT64_MIN;
            isNewRun = true;
        } else if (status != DecoderStatus::Ok) {
            // What refers to the refused sample cannot come from this run.
            keepHeldFramesAndReset();
            cursor.prepare(kNoFrame, kNoFrame);
            break;
        }
    }
    return FeedEnd::Settled;
}

IPtr<IMediaSample> Decode::afterRead(IFrameCursor& cursor, IMediaSample* ownedSample) const
{
    if (unlockEachRead)
        cursor.releaseReader();
    return adopt(ownedSample);
}

DecoderStatus Decode::sendSample(IMediaSample* sample, ITaskControl& interruption)
{
    while (!interruption.isStopped()) {
        const DecoderStatus status = input->processSample(retained(sample));
        const uint64_t fetchedBefore = framesFetched_;
        if (!collectFrames(interruption))
            return DecoderStatus::Failed;
        if (status != DecoderStatus::Busy)
            return status;
        if (framesFetched_ == fetchedBefore) {
            // It neither takes nor gives. It may be at work on other threads, but a stop does not wait to find out.
            if (control_.isStopped())
                return DecoderStatus::Failed;
            std::this_thread::yield();
        }
    }
    return DecoderStatus::Ok;
}

bool Decode::collectFrames(ITaskControl& interruption)
{
    while (!interruption.isStopped()) {
        DecoderStatus status = DecoderStatus::Ok;
        auto frame = adopt(output->fetchFrame(&status));
        const bool hasFrame = frame != nullptr;
        if (hasFrame) {
            ++framesFetched_;
            output->releaseFrame(frame.get());
            if (leadingUntil_ != INT64_MIN && !firstPicture_)
                firstPicture_ = frame;
            place(std::move(frame));
        }
        if (!hasFrame || status != DecoderStatus::Ok)
            return status == DecoderStatus::NeedsInput || status == DecoderStatus::NoFrame ||
                   status == DecoderStatus::EndOfStream;
    }
    return true;
}

/// By this request or, being later than its last frame, presumably by the next.
bool Decode::isWanted(int64_t time) const
{
    return time >= firstUndamagedTime_ &&
           (time > items_.back().presentationTime ||
            std::ranges::find(items_, time, &WorkItem::presentationTime) != items_.end());
}

void Decode::place(IPtr<IMediaSample> frame)
{
    const int64_t time = presentationTimeOf(frame.get());
    if (items_.empty() || !isWanted(time))
        return;
    const auto first = std::ranges::find_if(
        items_, [&](const WorkItem& item) { return item.isPending() && item.presentationTime == time; });
    if (first == items_.end()) {
        if (time > items_.back().presentationTime)
            access->stashFrame(frame.take(), time);
        return;
    }
    deliver(first->frameIndex, frame);
    // Frames that hold one picture share its time. Where times are unknown, each frame is another's.
    for (WorkItem& item : items_) {
        if (time != kUnknownTime && item.isPending() && item.presentationTime == time)
            item.frame = frame;
    }
}

/// A stream may start with pictures that refer to samples from before its start, as a cut that starts at a sync
/// sample has those that are decoded after it and shown before it. A decoder that cannot make them leaves them out;
/// the file still shows them, and they show the first picture that the decoder gives. Only frames shown before the
/// run's first sample stand in so, and only for a picture that came, so damage elsewhere still costs its own frames.
void Decode::showFirstPictureForLeading()
{
    if (!firstPicture_)
        return;
    const int64_t firstTime = presentationTimeOf(firstPicture_.get());
    for (WorkItem& item : items_) {
        if (item.isPending() && item.presentationTime < leadingUntil_ && item.presentationTime < firstTime)
            item.frame = retimed(*firstPicture_, item.presentationTime);
    }
}

/// A request may name a frame more than once.
void Decode::deliver(int64_t frameIndex, const IPtr<IMediaSample>& frame)
{
    for (WorkItem& item : items_) {
        if (item.frameIndex == frameIndex)
            item.frame = frame;
    }
}

/// The pictures that the decoder holds come from the samples before the one that it refused, which none of them refers
/// to: they are whole, and are given out before the reset drops them. Those later than the request go to the stash,
/// for the requests that follow, which would otherwise decode the group again only to fail at the same sample.
void Decode::keepHeldFramesAndReset()
{
    decoder->control(DecoderControl::Drain);
    collectFrames(control_);
    decoder->control(DecoderControl::Reset);
}

/// For the log: "a decode of frames 5 to 9".
std::string describeDecode(const std::vector<SamplePackage>& packages)
{
    if (packages.empty())
        return "a decode of no frames";
    const auto [first, last] = std::ranges::minmax(packages, {}, &SamplePackage::frameIndex);
    if (first.frameIndex == last.frameIndex)
        return "a decode of frame " + std::to_string(first.frameIndex);
    return "a decode of frames " + std::to_string(first.frameIndex) + " to " + std::to_string(last.frameIndex);
}

class DecodeTask final : public Implements<ITask> {
public:
    DecodeTask(DecodeParts parts, ISamplePackageContext& context, std::shared_ptr<FailureLog> failures)
        : parts_(std::move(parts)), context_(context), failures_(std::move(failures))
    {}

    bool execute(ITaskControl* control) override
    {
        if (control->isStopped())
            return true;
        IPtr<IFrameCursor> cursor;
        if (parts_.access->createCursor(cursor.put()) != Result::Ok)
            return false;
        // The packages stay as they were asked for until the decode is over.
        const auto what = [this] { return describeDecode(context_.getPackages()); };
        Decode decode(parts_, context_.getPackages(), *control);
        const bool result = guardedAndLogged(*failures_, what, false, [&] { return decode.run(cursor.get()); });
        context_.setPackages(decode.takePackages());
        return result;
    }

private:
    const DecodeParts parts_;
    ISamplePackageContext& context_;
    const std::shared_ptr<FailureLog> failures_;
};

} // namespace

IPtr<ITask> createDecodeTask(IVideoSampleAccess* access, ISamplePackageContext& context, bool unlockEachRead,
                             std::shared_ptr<FailureLog> failures)
{
    IPtr<IVideoDecoder> decoder;
    if (!access || access->getDecoder(decoder.put()) != Result::Ok)
        return nullptr;
    DecodeParts parts{IPtr(access), decoder, adopt(decoder->getSampleInput()), adopt(decoder->getFrameOutput()),
                      unlockEachRead};
    if (!parts.input || !parts.output || !failures)
        return nullptr;
    return makeObject<DecodeTask>(std::move(parts), context, std::move(failures));
}

} // namespace Tollerwyn::Video
