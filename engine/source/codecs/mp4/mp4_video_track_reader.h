#pragma once

#include "base/lock.h"
#include "core/source/common/memory_block_allocator.h"
#include "engine/source/codecs/mp4/movie.h"
#include "engine/source/frameworks/media_reader.h"

namespace Tollerwyn::Video {

/// Reads the samples of one video track. It shares the movie, so it may outlive the Mp4Reader that made it.
class Mp4VideoTrackReader final : public Implements<IVideoStreamReader, IRecoveryPoints> {
public:
    /// `track` is one of the movie's, and has a sample table.
    Mp4VideoTrackReader(std::shared_ptr<const Mp4::Movie> movie, const Mp4::VideoTrack& track);

    IMediaAttributes* getMediaInfo() override { return retained(format_); }
    StreamSampleResult getSampleInfo(int64_t index) override;
    StreamSampleResult readSample(int64_t index) override;
    void lockReader(bool lock) override;
    /// Reads the units before the sample's first slice, as H.264 states its recovery points there.
    int64_t recoveryFrames(int64_t index) override;
    bool isReference(int64_t index) override;

private:
    bool isSync(int64_t index, const Mp4::Sample& sample) const;

    FLock lock_;
    const std::shared_ptr<const Mp4::Movie> movie_;
    const Mp4::SampleTable& samples_;
    const IPtr<IMediaAttributes> format_; ///< Null for a track that cannot be described.
    MemoryBlockAllocator allocator_;
    uint8_t nalLengthSize_ = 0; ///< 0 for a track that is not H.264.
    /// The first sample is an intra picture that the table of sync samples leaves out. Decoding starts there all the
    /// same, as the samples before the first listed one have nowhere else to start.
    bool startsAtIntraPicture_ = false;
};

} // namespace Tollerwyn::Video
