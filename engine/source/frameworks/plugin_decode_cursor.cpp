#include "engine/source/frameworks/plugin_decode_cursor.h"

#include <algorithm>

namespace Tollerwyn::Video {
namespace {

/// How many samples past its own a frame may take to come out of the decoder.
constexpr int64_t kLookahead = 10;

class PluginDecodeCursor final : public SampleAccessBase {
public:
    PluginDecodeCursor(IPlannedTrack* track, IVideoDecoder* decoder) : SampleAccessBase(decoder), track_(track) {}

    int64_t presentationTimeOf(int64_t frameIndex) override
    {
        const int64_t index = decodeIndexOf(frameIndex);
        return index == kNoFrame ? kUnknownTime : track_->plannedSample(index).presentationTime;
    }

private:
    int64_t sampleCount() const override { return track_->sampleCount(); }
    bool hasGroups() const override { return track_->hasDependencies(); }
    int64_t decodeIndexOf(int64_t frameIndex) const override { return track_->decodeIndexOf(frameIndex); }
    std::unique_ptr<SampleFetcher> openFetcher() override { return track_->openFetcher(); }

    /// The host's delta may point anywhere.
    int64_t startFor(int64_t index) const
    {
        return std::clamp<int64_t>(index + track_->plannedSample(index).syncDelta, 0, index);
    }

    DecodeRange decodeRange(int64_t index, int64_t followingIndex) const override
    {
        if (track_->isUniform())
            return {index, index + 1};
        const int64_t count = sampleCount();
        int64_t end = std::min(index + 1, count - 1);
        while (end < count - 1 && track_->plannedSample(end).syncDelta != 0)
            ++end;
        if (followingIndex == kNoFrame)
            followingIndex = index + 1;
        return {followingIndex < count ? std::min(startFor(index), startFor(followingIndex)) : startFor(index), end};
    }

    bool canSkip(const Run& run, int64_t index) const override
    {
        if (track_->isUniform())
            return false;
        // A picture that needs samples from before the decoder's start would come out damaged, as those that lead an
        // open group do when the run starts at the group's key frame.
        const int64_t start = startFor(index);
        const PlannedSample sample = track_->plannedSample(index);
        return start < run.origin ||
               (sample.isDisposable && (sample.presentationTime < run.targetTime || start < run.start));
    }

    Plan plan(const Run& run, int64_t frameIndex, int64_t followingFrameIndex) const override
    {
        const int64_t index = decodeIndexOf(frameIndex);
        const bool playsOn = frameIndex == run.followingFrame && frameIndex == run.targetFrame + 1;
        const bool isAhead = frameIndex > run.targetFrame && (index <= run.position || index < run.end);
        if (run.isActive() && (playsOn || isAhead))
            return {index + kLookahead};

        const int64_t followingIndex = decodeIndexOf(followingFrameIndex);
        const DecodeRange range = decodeRange(index, followingIndex);
        // A sync sample after which the next request leaves the group needs nothing behind it.
        const int64_t limit = index == range.first && followingIndex >= range.end ? index : index + kLookahead;
        if (run.isActive() && index >= run.position && (index <= run.end || range.end == run.end) &&
            run.goesOnCheaperThan(range) && startFor(index) >= run.origin)
            return {limit};
        return {limit, range};
    }

    const IPtr<IPlannedTrack> track_;
};

} // namespace

IPtr<IVideoSampleAccess> createPluginDecodeCursor(IPlannedTrack* track, IVideoDecoder* decoder)
{
    return makeObject<PluginDecodeCursor>(track, decoder);
}

} // namespace Tollerwyn::Video
