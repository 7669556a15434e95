#include "engine/source/playback/frame_index.h"

#include "core/source/common/media_attr.h"
#include "core/source/common/sample_timing.h"
#include "engine/source/playback/reader_lock.h"

#include <algorithm>
#include <numeric>

namespace Tollerwyn::Video {

IPtr<FrameIndex> FrameIndex::getOrBuild(IVideoStreamReader& reader, IMediaAttributes& info, int64_t frameCount)
{
    const ReaderLock lock(reader);
    if (FrameIndex* kept = MediaAttr::PointerGetter<FrameIndex*>{MediaKey::kVideoIndex}(&info))
        return IPtr(kept);
    ShownSamples shown{.sampleCount = frameCount};
    if (ShownSamples stated; MediaAttr::getVideoShownSamples(&info, stated) == Result::Ok && stated.heldFrames >= 0)
        shown = stated;
    auto index = makeObject<FrameIndex>(reader, shown);
    if (index->count() > 0)
        MediaAttr::write(&info, MediaKey::kVideoIndex, index->asUnknown(), AttributeFlags::kNone);
    return index;
}

FrameIndex::FrameIndex(IVideoStreamReader& reader, const ShownSamples& shown) : heldFrames_(shown.heldFrames)
{
    readSamples(reader, shown.sampleCount);
    if (hasNonSync() && timesKnown_)
        readRecoveryPoints(reader);
    displayOrder_.resize(samples_.size());
    std::iota(displayOrder_.begin(), displayOrder_.end(), int64_t{0});
    if (!timesKnown_)
        return;
    std::erase_if(displayOrder_, [&](int64_t index) {
        const int64_t time = samples_[index].presentationTime;
        return time < shown.shownFrom || time >= shown.shownUntil;
    });
    hidesSamples_ = displayOrder_.size() != samples_.size();
    std::ranges::stable_sort(displayOrder_, {}, [this](int64_t index) { return samples_[index].presentationTime; });
}

void FrameIndex::readSamples(IVideoStreamReader& reader, int64_t sampleCount)
{
    int64_t latest = INT64_MIN;
    int64_t secondLatest = INT64_MIN;
    // The count comes from the file, so the tables grow only with samples that answer.
    for (int64_t index = 0; index < sampleCount; ++index) {
        const SampleTimes times = timesOf(reader.getSampleInfo(index).sample.get());
        if (index == 0 ? !times.isKeyFrame.has_value() : !times.isComplete())
            return;
        if (index == 0)
            timesKnown_ = times.presentationTime && times.decodeTime;

        const int64_t time = times.presentationTime.value_or(0);
        samples_.push_back({time, time < latest});
        if (*times.isKeyFrame)
            syncSamples_.push_back(index);
        reordersDeeply_ |= time < secondLatest;
        secondLatest = std::max(secondLatest, std::min(time, latest));
        latest = std::max(latest, time);
    }
}

/// A recovery point counts frame numbers, which only reference pictures take. Counting only the pictures that are not
/// shown before an earlier one is exact without B-pictures, and otherwise errs towards later.
void FrameIndex::readRecoveryPoints(IVideoStreamReader& reader)
{
    const auto points = query<IRecoveryPoints>(&reader);
    if (!points)
        return;
    std::vector<int64_t> recoveredFrom(syncSamples_.size(), kNoFrame);
    bool hasRecovery = false;
    for (size_t sync = 0; sync < syncSamples_.size(); ++sync) {
        int64_t frames = points->recoveryFrames(syncSamples_[sync]);
        if (frames == 0)
            continue;
        hasRecovery = true;
        int64_t index = syncSamples_[sync];
        while (frames > 0 && ++index < sampleCount())
            frames -= !samples_[index].isReordered;
        recoveredFrom[sync] = index;
    }
    if (hasRecovery)
        recoveredFrom_ = std::move(recoveredFrom);
}

int64_t FrameIndex::shownSampleOf(int64_t frameIndex) const
{
    const int64_t shown = std::max<int64_t>(frameIndex - heldFrames_, 0);
    return hasNonSync() || hidesSamples_ ? displayOrder_[shown] : shown;
}

int64_t FrameIndex::decodeIndexOf(int64_t frameIndex) const
{
    if (frameIndex < 0 || frameIndex >= count())
        return kNoFrame;
    return shownSampleOf(frameIndex);
}

int64_t FrameIndex::presentationTimeOf(int64_t frameIndex) const
{
    if (frameIndex < 0 || frameIndex >= count() || !timesKnown_)
        return kUnknownTime;
    return samples_[displayOrder_[std::max<int64_t>(frameIndex - heldFrames_, 0)]].presentationTime;
}

int64_t FrameIndex::shownTimeOf(int64_t frameIndex) const
{
    const int64_t time = presentationTimeOf(frameIndex);
    if (time == kUnknownTime || frameIndex >= heldFrames_)
        return time;
    // The wraps of a damaged stream's times are of no harm here.
    const auto next =
        static_cast<uint64_t>(displayOrder_.size() > 1 ? samples_[displayOrder_[1]].presentationTime : time);
    const uint64_t step = std::max<uint64_t>(next - static_cast<uint64_t>(time), 1);
    return static_cast<int64_t>(static_cast<uint64_t>(time) - static_cast<uint64_t>(heldFrames_ - frameIndex) * step);
}

DecodeRange FrameIndex::decodeRange(int64_t decodeIndex) const
{
    if (!hasNonSync())
        return {decodeIndex, decodeIndex + 1};
    const auto nextSync = std::ranges::upper_bound(syncSamples_, decodeIndex);
    const auto syncsBefore = nextSync - syncSamples_.begin();
    DecodeRange range{syncsBefore > 0 ? nextSync[-1] : 0, nextSync != syncSamples_.end() ? *nextSync : sampleCount()};
    if (syncsBefore > 1 && leads(decodeIndex, range.first))
        range.first = nextSync[-2];
    // A recovery point whose pictures are not yet whole here needs the one before, which may be another.
    for (auto sync = std::ranges::lower_bound(syncSamples_, range.first);
         sync != syncSamples_.begin() && sync != syncSamples_.end() && !isRecoveredAt(decodeIndex, *sync); --sync)
        range.first = sync[-1];
    return range;
}

int64_t FrameIndex::recoveryTimeOf(int64_t syncSample) const
{
    const auto sync = std::ranges::lower_bound(syncSamples_, syncSample);
    if (recoveredFrom_.empty() || sync == syncSamples_.end() || *sync != syncSample)
        return kUnknownTime;
    const int64_t from = recoveredFrom_[sync - syncSamples_.begin()];
    if (from == kNoFrame)
        return kUnknownTime;
    return from < sampleCount() ? samples_[from].presentationTime : INT64_MAX;
}

bool FrameIndex::isRecoveredAt(int64_t decodeIndex, int64_t syncSample) const
{
    const int64_t time = recoveryTimeOf(syncSample);
    return time == kUnknownTime || (decodeIndex < sampleCount() && samples_[decodeIndex].presentationTime >= time);
}

bool FrameIndex::leads(int64_t decodeIndex, int64_t syncSample) const
{
    return timesKnown_ && syncSample < decodeIndex && decodeIndex < sampleCount() && !syncSamples_.empty() &&
           syncSample > syncSamples_.front() &&
           samples_[decodeIndex].presentationTime < samples_[syncSample].presentationTime;
}

bool FrameIndex::canSkip(int64_t decodeIndex, int64_t targetTime) const
{
    // With one level of reordering only the first of a row of reordered pictures can be a reference.
    const Sample& sample = samples_[decodeIndex];
    return timesKnown_ && !reordersDeeply_ && sample.isReordered && sample.presentationTime < targetTime &&
           samples_[decodeIndex - 1].isReordered;
}

} // namespace Tollerwyn::Video
