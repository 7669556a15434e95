#pragma once

#include "engine/source/playback/frame_index.h"

namespace Tollerwyn::Video {

/// The sample access of a stream that brings none of its own: it plans its runs from the stream's frame index.
class VideoSampleAccess final : public SampleAccessBase {
public:
    /// Null for a stream that does not state its frame count and its codec.
    static IPtr<IVideoSampleAccess> create(IVideoStreamReader* reader, IVideoDecoder* decoder);

    VideoSampleAccess(IVideoStreamReader* reader, IVideoDecoder* decoder, IPtr<FrameIndex> index)
        : SampleAccessBase(decoder), reader_(reader), index_(std::move(index))
    {}

    /// Also reads what the stream's first frames need to know, on the calling thread.
    Result createCursor(IFrameCursor** cursor) override;
    int64_t presentationTimeOf(int64_t frameIndex) override { return index_->presentationTimeOf(frameIndex); }
    int64_t shownTimeOf(int64_t frameIndex) override { return index_->shownTimeOf(frameIndex); }
    /// Waits for a task that holds the reader.
    Result setDecoder(IVideoDecoder* decoder) override;

private:
    int64_t sampleCount() const override { return index_->sampleCount(); }
    bool hasGroups() const override { return index_->hasNonSync(); }
    int64_t decodeIndexOf(int64_t frameIndex) const override { return index_->decodeIndexOf(frameIndex); }
    DecodeRange decodeRange(int64_t index, int64_t) const override { return index_->decodeRange(index); }
    /// Also the pictures that lead the group where the decoder started: they would come out damaged.
    bool canSkip(const Run& run, int64_t index) const override
    {
        return index_->canSkip(index, run.targetTime) || index_->leads(index, run.origin);
    }
    std::unique_ptr<SampleFetcher> openFetcher() override;
    Plan plan(const Run& run, int64_t frameIndex, int64_t followingFrameIndex) const override;
    int64_t firstWholeTime(const Run& run) const override { return index_->firstWholeTime(run.origin); }
    void learnAbout(int64_t decodeIndex) override { index_->learnRecoveryPoints(*reader_, decodeIndex); }

    const IPtr<IVideoStreamReader> reader_;
    const IPtr<FrameIndex> index_;
};

} // namespace Tollerwyn::Video
