#include "engine/source/playback/frame_index.h"

#include "core/source/common/media_attr.h"
#include "core/source/common/sample_timing.h"
#include "engine/source/playback/reader_lock.h"

#include <algorithm>
#include <numeric>

namespace Tollerwyn::Video {

// Read on every plan, so no lock may hide behind it.
static_assert(std::atomic<WholeFrom>::is_always_lock_free);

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
    mayHaveRecoveryPoints_ = hasNonSync() && timesKnown_ && query<IRecoveryPoints>(&reader);
    statedWholeFrom_ = std::vector<std::atomic<WholeFrom>>(mayHaveRecoveryPoints_ ? syncSamples_.size() : 0);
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

void FrameIndex::learnRecoveryPoints(IVideoStreamReader& reader, int64_t decodeIndex)
{
    // A stream that states nothing costs a read of each sync sample that a jump looks at, and only once.
    if (!mayHaveRecoveryPoints_ || syncSamples_.empty() || decodeIndex < 0 || decodeIndex >= sampleCount())
        return;
    const auto points = query<IRecoveryPoints>(&reader);
    std::optional<ReaderLock> lock;
    const auto learn = [&](size_t sync) {
        if (statedWholeFrom(sync).isRead())
            return;
        if (!lock)
            lock.emplace(reader);
        // A sync sample whose head cannot be read is taken at the table's word: the decoder tells whether it starts
        // there. Refusing it would refuse every frame of a file whose samples the reader does not know how to walk.
        const int64_t frames = points->recoveryFrames(syncSamples_[sync]);
        const WholeFrom from = frames == 0 || frames == IRecoveryPoints::kUnreadable
                                   ? WholeFrom::atOnce()
                                   : wholeFromReferences(*points, syncSamples_[sync], frames);
        statedWholeFrom_[sync].store(from, std::memory_order_relaxed);
    };
    learn(0);
    // Whether a decode from a recovery point after the first is whole depends on the point after it, so that one is
    // known first.
    const auto after = static_cast<size_t>(std::ranges::upper_bound(syncSamples_, decodeIndex) - syncSamples_.begin());
    if (after > 1 && after < syncSamples_.size())
        learn(after);
    for (size_t sync = after, lookedAt = 0; sync-- > 0 && lookedAt < kMostLookedBack; ++lookedAt) {
        learn(sync);
        // The sample may lead its group, and then its range begins a group earlier.
        if (isWholeAt(decodeIndex, syncSamples_[sync])) {
            if (sync > 0)
                learn(sync - 1);
            break;
        }
    }
}

/// A recovery point counts frame numbers, and each reference picture takes the next: the point is the reference that
/// many on, whichever of the pictures between are B-pictures. Those that no picture refers to, B-pictures or not,
/// share the number of the reference after them. libavcodec, the Linux build's decoder, shows nothing before it.
WholeFrom FrameIndex::wholeFromReferences(IRecoveryPoints& points, int64_t syncSample, int64_t frames) const
{
    // Each reference is a sample of its own, so a count beyond the samples left is never reached, and is not walked.
    if (frames >= sampleCount() - syncSample)
        return WholeFrom::never();
    int64_t counted = 0;
    for (int64_t index = syncSample + 1; index < sampleCount(); ++index) {
        if (points.isReference(index) && ++counted == frames)
            return WholeFrom::atSample(index);
    }
    return WholeFrom::never();
}

WholeFrom FrameIndex::trustedWholeFrom(size_t sync) const
{
    // Measured on intra-refresh streams, a decode that starts at a recovery point may carry damage into what it
    // claims is whole, until the refresh after it has passed too. The first one has nothing before it to start from,
    // and one that comes last, or before a whole picture, nothing after it to vouch for it.
    const WholeFrom from = statedWholeFrom(sync);
    if (!from.sample() || sync == 0)
        return from;
    const WholeFrom next = sync + 1 < syncSamples_.size() ? statedWholeFrom(sync + 1) : WholeFrom::never();
    if (!next.isRead())
        return from;
    if (!next.sample())
        return WholeFrom::never();
    return WholeFrom::atSample(std::max(*from.sample(), *next.sample()));
}

int64_t FrameIndex::shownSampleOf(int64_t frameIndex) const
{
    const int64_t shown = std::max<int64_t>(frameIndex - heldFrames_, 0);
    return hasNonSync() || hidesSamples_ ? displayOrder_[shown] : shown;
}

int64_t FrameIndex::standInFor(int64_t frameIndex) const
{
    const std::optional<int64_t> firstWhole = statedWholeFrom_.empty() ? std::nullopt : statedWholeFrom(0).sample();
    if (!firstWhole)
        return frameIndex;
    // The frames before the stream's first whole picture, though they have no sample of their own that decodes whole.
    const int64_t wholeTime = samples_[*firstWhole].presentationTime;
    const auto whole = std::ranges::lower_bound(displayOrder_, wholeTime, {},
                                                [this](int64_t index) { return samples_[index].presentationTime; });
    if (whole == displayOrder_.end())
        return frameIndex;
    return std::max(frameIndex, heldFrames_ + (whole - displayOrder_.begin()));
}

int64_t FrameIndex::decodeIndexOf(int64_t frameIndex) const
{
    if (frameIndex < 0 || frameIndex >= count())
        return kNoFrame;
    return shownSampleOf(standInFor(frameIndex));
}

int64_t FrameIndex::presentationTimeOf(int64_t frameIndex) const
{
    if (frameIndex < 0 || frameIndex >= count() || !timesKnown_)
        return kUnknownTime;
    return samples_[displayOrder_[std::max<int64_t>(standInFor(frameIndex) - heldFrames_, 0)]].presentationTime;
}

int64_t FrameIndex::shownTimeOf(int64_t frameIndex) const
{
    if (frameIndex < 0 || frameIndex >= count() || !timesKnown_)
        return kUnknownTime;
    const int64_t time = samples_[displayOrder_[std::max<int64_t>(frameIndex - heldFrames_, 0)]].presentationTime;
    if (frameIndex >= heldFrames_)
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
    auto sync = std::ranges::lower_bound(syncSamples_, range.first);
    for (size_t lookedAt = 0; lookedAt < kMostLookedBack && sync != syncSamples_.begin() &&
                              sync != syncSamples_.end() && !isWholeAt(decodeIndex, *sync);
         ++lookedAt, --sync)
        range.first = sync[-1];
    return range;
}

int64_t FrameIndex::firstWholeTime(int64_t syncSample) const
{
    const auto sync = std::ranges::lower_bound(syncSamples_, syncSample);
    if (statedWholeFrom_.empty() || sync == syncSamples_.end() || *sync != syncSample)
        return kUnknownTime;
    const WholeFrom from = trustedWholeFrom(sync - syncSamples_.begin());
    // A recovery point that is not read counts as whole from its first picture meanwhile.
    if (!from.isRead() || from.isAtOnce())
        return kUnknownTime;
    return from.sample() ? samples_[*from.sample()].presentationTime : kNeverWhole;
}

bool FrameIndex::isWholeAt(int64_t decodeIndex, int64_t syncSample) const
{
    const int64_t time = firstWholeTime(syncSample);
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
