#pragma once

#include "engine/source/frameworks/sample_access.h"
#include "morvelt/implements.h"

#include <deque>
#include <memory>
#include <mutex>

namespace Tollerwyn::Video {

/// A cursor's hold on a stream's reader, from its first read until it lets the reader go.
struct SampleFetcher {
    virtual ~SampleFetcher() = default;
    /// Null if the sample cannot be read.
    virtual IPtr<IMediaSample> read(int64_t decodeIndex) = 0;
};

/// The samples from `first` up to, and without, `end`.
struct DecodeRange {
    int64_t first;
    int64_t end;

    friend bool operator==(const DecodeRange&, const DecodeRange&) = default;
};

/// What every sample access has: the decoder, the stash, the cursors, and the run that the decoder is in the middle of.
/// A derived class knows the stream's structure.
///
/// Decode tasks use it one after the other; setDecoder may come from another thread at any time. A reader's lock is
/// taken before the lock of this object, never inside it.
class SampleAccessBase : public Implements<IVideoSampleAccess> {
public:
    Result createCursor(IFrameCursor** cursor) override;
    int64_t shownTimeOf(int64_t frameIndex) override { return presentationTimeOf(frameIndex); }
    Result getDecoder(IVideoDecoder** decoder) override;
    void stashFrame(IMediaSample* frame, int64_t presentationTime) override;
    IMediaSample* takeFrame(int64_t presentationTime) override;
    void clearStash() override;
    /// Also ends the run: the new decoder has seen none of it.
    Result setDecoder(IVideoDecoder* decoder) override;

protected:
    /// The samples that are being fed. It carries over from one task to the next. Positions are decode indices.
    struct Run {
        int64_t start = kNoFrame; ///< kNoFrame while there is no run.
        int64_t end = kNoFrame;
        int64_t origin = kNoFrame;   ///< The sample that the decoder was started at.
        int64_t position = kNoFrame; ///< Of the next sample.
        int64_t limit = kNoFrame;    ///< The last sample that is fed for the sake of the target.
        int64_t targetTime = kUnknownTime;
        int64_t targetFrame = kNoFrame;
        int64_t followingFrame = kNoFrame;

        bool isActive() const { return start != kNoFrame; }
        /// Going on feeds the samples from where the run is; a run of its own would feed those from its first one.
        bool goesOnCheaperThan(const DecodeRange& ownRun) const { return ownRun.first <= position; }
    };

    explicit SampleAccessBase(IVideoDecoder* decoder) : decoder_(decoder) {}

    virtual int64_t sampleCount() const = 0;
    /// False if every sample decodes on its own.
    virtual bool hasGroups() const = 0;
    /// kNoFrame if there is no such frame.
    virtual int64_t decodeIndexOf(int64_t frameIndex) const = 0;
    /// What must be decoded for a sample that exists, and for the one wanted after it (kNoFrame if none is known).
    virtual DecodeRange decodeRange(int64_t index, int64_t followingIndex) const = 0;
    /// Whether the target can do without that sample.
    virtual bool canSkip(const Run& run, int64_t index) const = 0;
    /// Null if the reader is not to be had.
    virtual std::unique_ptr<SampleFetcher> openFetcher() = 0;

    /// How to reach a frame that exists.
    struct Plan {
        int64_t limit;
        std::optional<DecodeRange> newRun; ///< Empty if the current run leads there.
    };
    virtual Plan plan(const Run& run, int64_t frameIndex, int64_t followingFrameIndex) const = 0;
    /// As IGopFrameCursor::firstWholeTime.
    virtual int64_t firstWholeTime(const Run&) const { return kUnknownTime; }
    /// Called before a run is planned for that sample, outside this object's lock, so that what the plan needs of the
    /// stream can be read.
    virtual void learnAbout(int64_t /*decodeIndex*/) {}

private:
    template <class Interface>
    class Cursor;
    class SyncFrameCursor;
    class GopFrameCursor;

    struct StashedFrame {
        int64_t presentationTime;
        IPtr<IMediaSample> frame;
    };

    int64_t prepare(int64_t frameIndex, int64_t followingFrameIndex);
    bool stepBack();
    int64_t firstWholeTime();
    /// The index of the sample to feed next, or kNoFrame.
    int64_t advance();

    std::mutex mutex_;
    IPtr<IVideoDecoder> decoder_;
    std::deque<StashedFrame> stash_; ///< Oldest first.
    Run run_;
};

} // namespace Tollerwyn::Video
