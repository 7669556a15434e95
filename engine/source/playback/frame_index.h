#pragma once

#include "core/source/common/media_attr.h"
#include "engine/source/frameworks/sample_access_base.h"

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

    /// The index that the stream's media info keeps, built by whoever asks first. It ends before the first sample that
    /// the reader cannot describe; an empty one is not kept.
    static IPtr<FrameIndex> getOrBuild(IVideoStreamReader& reader, IMediaAttributes& info, int64_t frameCount);

    FrameIndex(IVideoStreamReader& reader, const ShownSamples& shown);

    /// The frames, in display order.
    int64_t count() const { return displayOrder_.empty() ? 0 : heldFrames_ + std::ssize(displayOrder_); }
    /// The samples, in decode order.
    int64_t sampleCount() const { return std::ssize(samples_); }
    bool hasNonSync() const { return syncSamples_.size() != samples_.size(); }

    /// They answer kNoFrame and kUnknownTime if there is no such frame; the time also if the stream has none.
    int64_t decodeIndexOf(int64_t frameIndex) const;
    int64_t presentationTimeOf(int64_t frameIndex) const;
    /// A frame held before the first shown sample comes a frame's time before the next, which is the picture's.
    int64_t shownTimeOf(int64_t frameIndex) const;

    /// What must be decoded to get a sample that exists: its group, and the one before if the sample leads it.
    DecodeRange decodeRange(int64_t decodeIndex) const;
    /// Whether the sample follows that sync sample in the stream, is shown before it, and so refers to the group
    /// before; a decode that starts at the sync sample cannot have it. The first group's have nothing better.
    bool leads(int64_t decodeIndex, int64_t syncSample) const;
    /// The presentation time from which a decode that starts at that sample shows whole pictures, if the sample is a
    /// recovery point; INT64_MAX if its recovery does not complete in the stream; kUnknownTime otherwise.
    int64_t recoveryTimeOf(int64_t syncSample) const;
    /// Whether the picture of a sample after that sync sample is whole in a decode that starts there.
    bool isRecoveredAt(int64_t decodeIndex, int64_t syncSample) const;
    /// Whether the frame at `targetTime` is sure to decode without that sample.
    bool canSkip(int64_t decodeIndex, int64_t targetTime) const;

private:
    struct Sample {
        int64_t presentationTime;
        bool isReordered; ///< It is shown before a sample that is decoded earlier.
    };

    void* findInterface(const Uid& id) override { return id == iid ? this : Implements::findInterface(id); }
    void readSamples(IVideoStreamReader& reader, int64_t sampleCount);
    void readRecoveryPoints(IVideoStreamReader& reader);
    /// The decode index of a frame that exists.
    int64_t shownSampleOf(int64_t frameIndex) const;

    std::vector<Sample> samples_;       ///< In decode order.
    std::vector<int64_t> displayOrder_; ///< The decode index of each shown sample.
    int64_t heldFrames_ = 0;
    bool hidesSamples_ = false;        ///< Not every sample is shown.
    std::vector<int64_t> syncSamples_; ///< Ascending.
    /// For each sync sample, the first sample from which a decode that starts there shows whole pictures; empty if
    /// every sync sample is whole itself.
    std::vector<int64_t> recoveredFrom_;
    bool timesKnown_ = false;
    /// Some sample is shown before two that are decoded earlier, as when B-pictures refer to one another.
    bool reordersDeeply_ = false;
};

} // namespace Tollerwyn::Video
