#pragma once

#include "core/source/common/media_attr.h"
#include "engine/source/frameworks/sample_access_base.h"

#include <atomic>
#include <optional>
#include <vector>

namespace Tollerwyn::Video {

/// Where a decode that starts at a sync sample begins to give what a decode from the start of the stream gives.
class WholeFrom {
public:
    constexpr WholeFrom() = default;
    /// Its recovery point has not been read: it counts as a whole picture meanwhile. A new one says so.
    static constexpr WholeFrom notRead() { return {}; }
    /// From the sync sample's own picture on.
    static constexpr WholeFrom atOnce() { return WholeFrom(kAtOnce); }
    /// From the picture of that sample, a decode index, on in display order.
    static constexpr WholeFrom atSample(int64_t decodeIndex) { return WholeFrom(decodeIndex); }
    /// Nowhere in this stream.
    static constexpr WholeFrom never() { return WholeFrom(kNever); }

    bool isRead() const { return value_ != kNotRead; }
    /// Its first picture is whole.
    bool isAtOnce() const { return value_ == kAtOnce; }
    bool isNever() const { return value_ == kNever; }
    /// The sample, for one that is neither whole at once nor never.
    std::optional<int64_t> sample() const { return value_ >= 0 ? std::optional(value_) : std::nullopt; }

    friend bool operator==(WholeFrom, WholeFrom) = default;

private:
    static constexpr int64_t kNotRead = -3;
    static constexpr int64_t kAtOnce = -2;
    static constexpr int64_t kNever = -1;

    explicit constexpr WholeFrom(int64_t value) : value_(value) {}

    int64_t value_ = kNotRead;
};

/// The order and the groups of a stream's samples. The order never changes once it is built; what is known of the
/// recovery points grows as they are read.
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
    /// are known; and of each, the samples after it up to where it is whole. It takes the reader's lock, so it must
    /// not be called under a lock that is taken inside that one.
    void learnRecoveryPoints(IVideoStreamReader& reader, int64_t decodeIndex);

    /// They answer kNoFrame and kUnknownTime if there is no such frame; the time also if the stream has none. A frame
    /// that no decode shows whole, as before the first recovery of a stream that starts at a recovery point, holds the
    /// first whole picture: these give that picture's sample and time. So until the first sync sample's recovery
    /// point is read, they may answer for such a frame its own sample and time, and after it another.
    int64_t decodeIndexOf(int64_t frameIndex) const;
    int64_t presentationTimeOf(int64_t frameIndex) const;
    /// The frame's own time: a frame held before the first shown sample comes a frame's time before the next. It
    /// does not change with what is read.
    int64_t shownTimeOf(int64_t frameIndex) const;

    /// What must be decoded to get a sample that exists: its group, and the one before if the sample leads it, or as
    /// many before as a recovery point needs. The recovery points that are not known count as whole pictures.
    DecodeRange decodeRange(int64_t decodeIndex) const;
    /// Whether the sample follows that sync sample in the stream, is shown before it, and so refers to the group
    /// before; a decode that starts at the sync sample cannot have it. The first group's have nothing better.
    bool leads(int64_t decodeIndex, int64_t syncSample) const;
    /// The presentation time from which a decode that starts at that sync sample is trusted to give what a decode from
    /// the start of the stream gives: kUnknownTime if from its first picture, which includes a sample that is not a
    /// sync sample and a recovery point that is not read; kNeverWhole if nowhere in this stream.
    int64_t firstWholeTime(int64_t syncSample) const;
    /// Whether the picture of a sample after that sync sample is whole, as firstWholeTime says.
    bool isWholeAt(int64_t decodeIndex, int64_t syncSample) const;
    /// Whether the frame at `targetTime` is sure to decode without that sample.
    bool canSkip(int64_t decodeIndex, int64_t targetTime) const;

private:
    struct Sample {
        int64_t presentationTime;
        bool isReordered; ///< It is shown before a sample that is decoded earlier.
    };

    void* findInterface(const Uid& id) override { return id == iid ? this : Implements::findInterface(id); }

    void readSamples(IVideoStreamReader& reader, int64_t sampleCount);
    /// What the recovery point of the sync sample with that position states, as far as it is read.
    WholeFrom statedWholeFrom(size_t sync) const { return statedWholeFrom_[sync].load(std::memory_order_relaxed); }
    /// Where the recovery point of that sync sample, `frames` frame numbers on, is whole. Reads which of the samples
    /// after it are references, under the reader's lock.
    WholeFrom wholeFromReferences(IRecoveryPoints& points, int64_t syncSample, int64_t frames) const;
    /// Where a decode that starts at the sync sample with that position is trusted to be whole.
    WholeFrom trustedWholeFrom(size_t sync) const;
    /// The decode index of a frame that exists.
    int64_t shownSampleOf(int64_t frameIndex) const;
    /// The frame whose picture that frame shows.
    int64_t standInFor(int64_t frameIndex) const;

    std::vector<Sample> samples_;       ///< In decode order.
    std::vector<int64_t> displayOrder_; ///< The decode index of each shown sample.
    int64_t heldFrames_ = 0;
    bool hidesSamples_ = false;        ///< Not every sample is shown.
    std::vector<int64_t> syncSamples_; ///< Ascending.
    /// Per sync sample. Threads that learn the same one write the same value.
    std::vector<std::atomic<WholeFrom>> statedWholeFrom_;
    bool mayHaveRecoveryPoints_ = false;
    bool timesKnown_ = false;
    /// Some sample is shown before two that are decoded earlier, as when B-pictures refer to one another.
    bool reordersDeeply_ = false;
};

} // namespace Tollerwyn::Video
