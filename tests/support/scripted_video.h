#pragma once

#include "base/lock.h"
#include "core/source/common/media_attr.h"
#include "engine/source/frameworks/plugin_decode_cursor.h"

#include <functional>
#include <map>
#include <set>
#include <string_view>

// A stream and a decoder without a codec, which know exactly what each picture needs.

namespace Tollerwyn::Test {

inline constexpr Video::Size kScriptedSize{16, 16};
/// How many pictures on, not counting B-pictures, a decoder that starts at an R shows whole ones.
inline constexpr uint32_t kScriptedRecovery = 3;

/// A stream whose pictures are spelled in display order: I is a key frame; P refers to the I, P or R before it; B to
/// those on both sides; b to its nearest capitals. A b or B before an I makes an open group. R is a P that is a key
/// frame too, as where an intra refresh starts; only the stream's own planning knows that its recovery takes time.
class ScriptedStream final
    : public Implements<Video::ISampleAccessProvider, Video::IPlannedTrack, Video::IRecoveryPoints> {
public:
    struct Picture {
        int64_t frame;
        char type;
        std::vector<int64_t> references; ///< Frames.
    };

    /// With `plansItself` it acts like the track of a host's reader.
    explicit ScriptedStream(std::string_view types, bool plansItself = false);

    static int64_t timeOf(int64_t frame) { return 100 + 10 * frame; }

    std::vector<Picture> pictures; ///< In decode order.
    const IPtr<Video::IMediaAttributes> info = Video::createMediaAttributes();
    std::set<int64_t> unreadableFrames;
    std::atomic<int> descriptions = 0;
    /// What an R says of its recovery, and how often that was asked.
    int64_t statedRecovery = kScriptedRecovery;
    std::atomic<int> recoveryReads = 0;
    std::atomic<int> lockDepth = 0;

    Video::IMediaAttributes* getMediaInfo() override { return retained(info); }
    Video::StreamSampleResult getSampleInfo(int64_t index) override;
    Video::StreamSampleResult readSample(int64_t index) override;
    void lockReader(bool lock) override;
    Result createSampleAccess(Video::IVideoDecoder* decoder, Video::IVideoSampleAccess** access) override;

    int64_t sampleCount() override { return std::ssize(pictures); }
    bool hasDependencies() override;
    bool isUniform() override { return false; }
    Video::PlannedSample plannedSample(int64_t decodeIndex) override;
    int64_t decodeIndexOf(int64_t frameIndex) override;
    std::unique_ptr<Video::SampleFetcher> openFetcher() override;
    int64_t recoveryFrames(int64_t index) override;
    /// As the decoder counts a recovery: B-pictures are not.
    bool isReference(int64_t index) override
    {
        return pictures.at(index).type != 'B' && pictures.at(index).type != 'b';
    }

private:
    void* findInterface(const Uid& id) override;
    int64_t keyFrameBefore(int64_t decodeIndex) const;

    const bool plansItself_;
    FLock mutex_;
};

/// A source with one video stream.
IPtr<Video::IReaderHandle> makeSourceOf(IPtr<Video::IVideoStreamReader> stream);

/// Decodes a ScriptedStream as a transform would: it starts at key frames, holds frames back to put them in order, and
/// drops those that were fed while it was told to discard.
class ScriptedStreamDecoder final : public Implements<Video::IVideoDecoder, Video::ISampleInput, Video::IFrameOutput> {
public:
    using Status = Video::DecoderStatus;

    ScriptedStreamDecoder(IPtr<ScriptedStream> stream, size_t delay);

    const IPtr<Video::IMediaAttributes> info = Video::createMediaAttributes();
    /// Sees the frame number of each sample first; an answer other than Ok refuses it.
    std::function<Status(int64_t frame)> onSample;
    /// What every fetch answers, without a frame.
    std::optional<Status> fetchStatus;
    /// Sees each frame that a drain gives out, with the key frame that the decoder was started at; true drops it.
    std::function<bool(int64_t frame, int64_t start)> dropsOnDrain;
    /// Drops the pictures shown before the key frame that it was started at, as a decoder does that cannot make the
    /// pictures at the start of a cut which refer to samples from before it.
    bool dropsLeading = false;
    std::vector<int64_t> fedFrames;

    Video::IMediaAttributes* getMediaInfo() override { return retained(info); }
    Status control(Video::DecoderControl code) override;
    Video::ISampleInput* getSampleInput() override { return retained(this); }
    Video::IDecoderState* getDecoderState() override { return nullptr; }
    Video::IFrameOutput* getFrameOutput() override { return retained(this); }

    Status processSample(Video::IMediaSample* sample) override;
    Video::IMediaSample* getHeldFrame(Status*, const Video::FrameTimeRecord&) override { return nullptr; }
    Video::IMediaSample* fetchFrame(Status* status) override;
    void releaseFrame(Video::IMediaSample*) override {}

private:
    const IPtr<ScriptedStream> stream_;
    const size_t delay_;
    bool isStarted_ = false;
    int64_t start_ = 0;
    uint32_t anchorsToRecovery_ = 0;
    bool isDraining_ = false;
    bool discards_ = true;
    std::set<int64_t> soundFrames_;
    std::map<int64_t, bool> heldFrames_; ///< With whether each is wanted.
};

inline constexpr int64_t kNoFrame = -1;
inline constexpr int64_t kCorruptFrame = -2;

/// The number in a frame of a ScriptedStreamDecoder; kCorruptFrame if it was decoded without one of its references.
int64_t scriptedNumberOf(Video::IMediaSample* frame);

} // namespace Tollerwyn::Test
