#include "engine/source/codecs/mp4/mp4_video_track_reader.h"

#include "core/source/common/image_frame.h"
#include "core/source/common/media_attr.h"
#include "core/source/common/sample_timing.h"
#include "core/source/common/value_objects.h"
#include "engine/source/codecs/converters/avc_config.h"
#include "engine/source/codecs/converters/stream_converter.h"
#include "engine/source/codecs/mp4/media_data.h"
#include "engine/source/codecs/mp4/track_format.h"

#include <array>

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

uint32_t Mp4VideoTrackReader::recoveryFrames(int64_t index)
{
    // Enough of an SEI unit for the messages before a recovery point; the units after it are not read.
    constexpr uint64_t kHeadBytes = 256;
    constexpr size_t kMostUnits = 16;
    constexpr uint8_t kNalTypeBits = 0x1F;
    constexpr uint8_t kSupplementalInfo = 6;
    const FGuard guard(lock_);
    const auto sample = samples_.sample(index);
    if (!sample || nalLengthSize_ == 0)
        return 0;
    std::vector<std::vector<uint8_t>> heads;
    const Platform::InputFile& file = *movie_->file;
    const uint64_t end = sample->offset + sample->size;
    for (uint64_t at = sample->offset; heads.size() < kMostUnits && end - at > nalLengthSize_;) {
        std::array<uint8_t, 4> length{};
        if (!file.read(at, std::span(length).first(nalLengthSize_)))
            break;
        const uint64_t size = ByteReader(std::span(length).first(nalLengthSize_)).number(nalLengthSize_);
        at += nalLengthSize_;
        if (size == 0 || size > end - at)
            break;
        std::vector<uint8_t>& head = heads.emplace_back(1);
        if (!file.read(at, head))
            break;
        if ((head.front() & kNalTypeBits) == kSupplementalInfo) {
            head.resize(std::min(size, kHeadBytes));
            if (!file.read(at, head))
                break;
        }
        if (const uint8_t type = head.front() & kNalTypeBits; type >= 1 && type <= 5)
            break;
        at += size;
    }
    const std::vector<ByteReader::Bytes> units(heads.begin(), heads.end());
    return recoveryFrameCount(units).value_or(0);
}

void Mp4VideoTrackReader::lockReader(bool lock)
{
    if (lock)
        lock_.lock();
    else
        lock_.unlock();
}

} // namespace Tollerwyn::Video
