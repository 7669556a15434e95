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

IPtr<ISampleTiming> timingOf(const Mp4::Sample& sample, bool isSync)
{
    return createSampleTiming(static_cast<int64_t>(sample.decodeTime + sample.compositionOffset),
                              static_cast<int64_t>(sample.decodeTime), sample.duration, isSync);
}

/// Whether the first picture unit of the sample is one that decoding can start at: an IDR picture of H.264, or an
/// intra random access picture of HEVC. The units before it are parameter sets and messages.
bool beginsWithIntraPicture(const Platform::InputFile& file, const Mp4::Sample& sample, uint8_t lengthSize, bool isHevc)
{
    constexpr size_t kMostUnits = 16;
    constexpr uint8_t kAvcIdr = 5, kAvcLastPicture = 5, kHevcFirstIntra = 16, kHevcLastIntra = 23,
                      kHevcLastPicture = 31;
    const uint64_t end = sample.offset + sample.size;
    uint64_t at = sample.offset;
    for (size_t unit = 0; unit < kMostUnits && end - at > lengthSize; ++unit) {
        std::array<uint8_t, 5> head{};
        const auto bytes = std::span(head).first(size_t{lengthSize} + 1);
        if (!file.read(at, bytes))
            return false;
        const uint64_t size = ByteReader(bytes.first(lengthSize)).number(lengthSize);
        at += lengthSize;
        if (size == 0 || size > end - at)
            return false;
        const uint8_t header = bytes[lengthSize];
        const uint8_t type = isHevc ? (header >> 1) & 0x3F : header & 0x1F;
        if (isHevc && type <= kHevcLastPicture)
            return type >= kHevcFirstIntra && type <= kHevcLastIntra;
        if (!isHevc && type >= 1 && type <= kAvcLastPicture)
            return type == kAvcIdr;
        at += size;
    }
    return false;
}

/// The length of a unit's length field, from the codec's record; 0 for a codec that has none.
uint8_t unitLengthSize(const Mp4::VideoDescription& description)
{
    constexpr size_t kHevcLengthField = 21;
    if (description.code == fourCc("hvc1"))
        return description.hvcC.size() > kHevcLengthField ? (description.hvcC[kHevcLengthField] & 3) + 1 : 0;
    if (description.code == fourCc("avc1")) {
        const std::optional<AvcConfig> config = parseAvcC(description.avcC);
        return config ? config->nalLengthSize : 0;
    }
    return 0;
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
    const auto first = samples_.sample(0);
    const uint8_t lengthSize = track.description ? unitLengthSize(*track.description) : 0;
    if (first && !first->isSync && lengthSize != 0) {
        startsAtIntraPicture_ =
            beginsWithIntraPicture(*movie_->file, *first, lengthSize, track.description->code == fourCc("hvc1"));
    }
}

bool Mp4VideoTrackReader::isSync(int64_t index, const Mp4::Sample& sample) const
{
    return sample.isSync || (index == 0 && startsAtIntraPicture_);
}

StreamSampleResult Mp4VideoTrackReader::getSampleInfo(int64_t index)
{
    const FGuard guard(lock_);
    const auto sample = samples_.sample(index);
    if (!sample)
        return {};
    return {makeImageFrame(timingOf(*sample, isSync(index, *sample)).get(), nullptr), StreamStatus::Ok};
}

StreamSampleResult Mp4VideoTrackReader::readSample(int64_t index)
{
    const FGuard guard(lock_);
    const auto sample = samples_.sample(index);
    const auto buffer = sample ? Mp4::readMediaData(*movie_->file, sample->offset, sample->size, allocator_) : nullptr;
    if (!buffer)
        return {};
    return {makeImageFrame(timingOf(*sample, isSync(index, *sample)).get(), buffer.get()), StreamStatus::Ok};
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
