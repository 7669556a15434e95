#include "engine/source/codecs/mp4/mp4_video_track_reader.h"

#include "core/source/common/image_frame.h"
#include "core/source/common/sample_timing.h"
#include "engine/source/codecs/mp4/media_data.h"
#include "engine/source/codecs/mp4/track_format.h"

namespace Tollerwyn::Video {

namespace {

IPtr<ISampleTiming> timingOf(const Mp4::Sample& sample)
{
    return createSampleTiming(static_cast<int64_t>(sample.decodeTime + sample.compositionOffset),
                              static_cast<int64_t>(sample.decodeTime), sample.duration, sample.isSync);
}

} // namespace

Mp4VideoTrackReader::Mp4VideoTrackReader(std::shared_ptr<const Mp4::Movie> movie, const Mp4::VideoTrack& track)
    : movie_(std::move(movie)), samples_(*track.samples), format_(Mp4::buildVideoFormat(*movie_, track))
{
    allocator_.ensureSamplePool();
}

StreamSampleResult Mp4VideoTrackReader::getSampleInfo(int64_t index)
{
    const FGuard guard(lock_);
    const auto sample = samples_.sample(index);
    if (!sample)
        return {};
    return {makeImageFrame(timingOf(*sample).get(), nullptr), StreamStatus::Ok};
}

StreamSampleResult Mp4VideoTrackReader::readSample(int64_t index)
{
    const FGuard guard(lock_);
    const auto sample = samples_.sample(index);
    const auto buffer = sample ? Mp4::readMediaData(*movie_->file, sample->offset, sample->size, allocator_) : nullptr;
    if (!buffer)
        return {};
    return {makeImageFrame(timingOf(*sample).get(), buffer.get()), StreamStatus::Ok};
}

void Mp4VideoTrackReader::lockReader(bool lock)
{
    if (lock)
        lock_.lock();
    else
        lock_.unlock();
}

} // namespace Tollerwyn::Video
