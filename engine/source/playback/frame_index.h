#pragma once

#include "core/source/common/media_attr.h"
#include "engine/source/frameworks/sample_access_base.h"

#include <atomic>
#include <vector>

namespace Tollerwyn::Video {

/// The order and the groups of a stream's samples. It never changes once it is built.
///
/// A frame index counts in display order and a decode index in the reader's order; times are the stream's own. Where
/// the stream's media info says that only some samples are shown, the others are decoded only for the shown ones'
/// sake, and the first shown sample also stands for the frames held before it.
class FrameIndex final : public Implements<IUnknown> {
public:
    static constexpr InterfaceId<FrameIndex> iid{"64676DF4-7B26-4932-8CC5-BD5FF963763D"};
    /// How many sync samples a jump looks back over, at most, for a recovery point that is exact by its frame.
    static constexpr size_t kMostLookedBack = 64;

    /// The index that the stream's media info keeps, built by whoever asks first. It ends before the first sample that
    /// the reader cannot describe; an empty one is not kept. It reads the samples' timing, and none of their data.
    static IPtr<FrameIndex> getOrBuild(IVideoStreamReader& reader, IMediaAttributes& info, int64_t frameCount);

    FrameIndex(IVideoStreamReader& reader, const ShownSamples& shown);

    /// The frames, in display order.
    int64_t count() const { return displayOrder_.empty() ? 0 : heldFrames_ + std::ssize(displayOrder_); }
    /// The samples, in decode order.
    int64_t sampleCount() const { return std::ssize(samples_); }
    bool hasNonSync() const { return syncSamples_.size() != samples_.size(); }

    /// Reads the recovery points that a decode of that sample needs to know, and the first sync sample's, unless they
    /// are known. It takes the reader's lock, so it must not be called under a lock that is taken inside that one.
    void learnRecoveryPoints(IVideoStreamReader& reader, int64_t decodeIndex);

    /// They answer kNoFrame and kUnknownTime if there is no such frame; the time also if the stream has none. A frame
    /// that no decode shows whole, as before the first recovery of a stream that starts at a recovery point, holds the
    /// first whole picture: these give that picture's sample and time.
    int64_t decodeIndexOf(int64_t frameIndex) const;
    int64_t presentationTimeOf(int64_t frameIndex) const;
    /// The frame's own time: a frame held before the first shown sample comes a frame's time before the next.
    int64_t shownTimeOf(int64_t frameIndex) const;

    /// What must be decoded to get a sample that exists: its group, and the one before if the sample leads it, or as
    /// many before as a recovery point needs. The recovery points that are not known count as whole pictures.
    DecodeRange decodeRange(int64_t decodeIndex) const;
    /// Whether the sample follows that sync sample in the stream, is shown before it, and so refers to the group
    /// before; a decode that starts at the sync sample cannot have it. The first group's have nothing better.
    bool leads(int64_t decodeIndex, int64_t syncSample) const;
    /// The presentation time from which a decode that starts at that sync sample gives what a decode from the start
    /// of the stream gives, if the sample is a known recovery point; INT64_MAX if not in this stream; kUnknownTime
    /// if it is a whole picture.
    int64_t exactTimeFrom(int64_t syncSample) const;
    /// Whether the picture of a sample after that sync sample is exact in a decode that starts there.
    bool isExactAt(int64_t decodeIndex, int64_t syncSample) const;
    /// Whether the frame at `targetTime` is sure to decode without that sample.
    bool canSkip(int64_t decodeIndex, int64_t targetTime) const;

private:
    struct Sample {
        int64_t presentationTime;
        bool isReordered; ///< It is shown before a sample that is decoded earlier.
    };

    void* findInterface(const Uid& id) override { return id == iid ? this : Implements::findInterface(id); }
    /// What is known of a sync sample's recovery.
    enum Recovery : int64_t {
        kNotRead = -3,
        kWholePicture = -2,
    };

    void readSamples(IVideoStreamReader& reader, int64_t sampleCount);
    /// The first sample from which a decode that starts at the sync sample with that position shows whole pictures;
    /// sampleCount() if none; or a Recovery.
    int64_t recoveredFrom(size_t sync) const { return recoveredFrom_[sync].load(std::memory_order_relaxed); }
    int64_t firstWholeSampleAfter(int64_t syncSample, int64_t frames) const;
    /// The first sample from which a decode that starts there is exact, or a Recovery.
    int64_t exactFrom(size_t sync) const;
    /// The decode index of a frame that exists.
    int64_t shownSampleOf(int64_t frameIndex) const;
    /// The frame whose picture that frame shows.
    int64_t standInFor(int64_t frameIndex) const;

    std::vector<Sample> samples_;       ///< In decode order.
    std::vector<int64_t> displayOrder_; ///< The decode index of each shown sample.
    int64_t heldFrames_ = 0;
    bool hidesSamples_ = false;        ///< Not every sample is shown.
    std::vector<int64_t> syncSamples_; ///< Ascending.
    /// Per sync sample: recoveredFrom(). Threads that learn the same one write the same value.
    std::vector<std::atomic<int64_t>> recoveredFrom_;
    bool mayHaveRecoveryPoints_ = false;
    /// In decode order, how many of the samples before each are not shown before an earlier-decoded one, and last of
    /// all samples: a recovery point counts the frames that follow it so. Empty if the stream can state none.
    std::vector<int64_t> countedBefore_;
    bool timesKnown_ = false;
    /// Some sample is shown before two that are decoded earlier, as when B-pictures refer to one another.
    bool reordersDeeply_ = false;
};

} // namespace Tollerwyn::Video
