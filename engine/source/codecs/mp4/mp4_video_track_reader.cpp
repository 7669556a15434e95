#include "engine/source/codecs/mp4/mp4_video_track_reader.h"

#include "core/source/common/image_frame.h"
#include "core/source/common/media_attr.h"
#include "core/source/common/sample_timing.h"
#include "core/source/common/value_objects.h"
#include "engine/source/codecs/converters/avc_config.h"
#include "engine/source/codecs/converters/stream_converter.h"
#include "engine/source/codecs/mp4/media_data.h"
#include "engine/source/codecs/mp4/track_format.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

IPtr<ISampleTiming> timingOf(const Mp4::Sample& sample)
{
    return createSampleTiming(static_cast<int64_t>(sample.decodeTime + sample.compositionOffset),
                              static_cast<int64_t>(sample.decodeTime), sample.duration, sample.isSync);
}

/// The whole units that come before the first slice of a length-prefixed sample, and that slice's header byte last;
/// empty if `head`, the start of the sample, ends before the first slice does begin.
std::vector<ByteReader::Bytes> unitsBeforeFirstSlice(ByteReader::Bytes head, size_t lengthSize)
{
    constexpr uint8_t kNalTypeBits = 0x1F;
    constexpr uint8_t kLastSliceType = 5;
    std::vector<ByteReader::Bytes> units;
    ByteReader reader(head);
    while (reader.rest().size() > lengthSize) {
        const uint64_t size = reader.number(lengthSize);
        if (size == 0)
            continue;
        if (const uint8_t type = reader.rest().front() & kNalTypeBits; type >= 1 && type <= kLastSliceType) {
            units.push_back(reader.rest().first(1));
            return units;
        }
        const ByteReader::Bytes unit = reader.bytes(size);
        if (!reader.ok())
            break;
        units.push_back(unit);
    }
    return {};
}

} // namespace

Mp4VideoTrackReader::Mp4VideoTrackReader(std::shared_ptr<const Mp4::Movie> movie, const Mp4::VideoTrack& track)
    : movie_(std::move(movie)), samples_(*track.samples), format_(Mp4::buildVideoFormat(*movie_, track))
{
    allocator_.ensureSamplePool();
    if (const std::optional<AvcConfig> config = parseAvcC(bytesOf(MediaAttr::getVideoAvcCAtom(format_))))
        nalLengthSize_ = config->nalLengthSize;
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

int64_t Mp4VideoTrackReader::recoveryFrames(int64_t index)
{
    // Most heads fit; a longer one, as after a long message of user data, is read again at eight times the size.
    constexpr uint32_t kFirstRead = 4096;
    constexpr uint32_t kGrowth = 8;
    const FGuard guard(lock_);
    const auto sample = samples_.sample(index);
    if (!sample || nalLengthSize_ == 0)
        return 0;
    if (!movie_->file->contains(sample->offset, sample->size))
        return kUnreadable;
    std::vector<uint8_t> head;
    for (uint64_t size = std::min(sample->size, kFirstRead);; size = std::min<uint64_t>(sample->size, size * kGrowth)) {
        head.resize(size);
        if (!movie_->file->read(sample->offset, head))
            return kUnreadable;
        if (const std::vector<ByteReader::Bytes> units = unitsBeforeFirstSlice(head, nalLengthSize_); !units.empty())
            return recoveryFrameCount(units).value_or(0);
        if (size == sample->size)
            return kUnreadable;
    }
}

void Mp4VideoTrackReader::lockReader(bool lock)
{
    if (lock)
        lock_.lock();
    else
        lock_.unlock();
}

} // namespace Tollerwyn::Video
