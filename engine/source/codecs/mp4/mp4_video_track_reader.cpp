#include "engine/source/codecs/mp4/mp4_video_track_reader.h"

#include "core/source/common/image_frame.h"
#include "core/source/common/media_attr.h"
#include "core/source/common/sample_timing.h"
#include "core/source/common/value_objects.h"
#include "engine/source/codecs/converters/avc_config.h"
#include "engine/source/codecs/converters/sample_units.h"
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

/// How the one-byte start of a unit's header names its type, in the codecs whose samples are length-prefixed units.
struct UnitTypes {
    bool isHevc = false;

    uint8_t typeOf(uint8_t header) const { return isHevc ? (header >> 1) & 0x3F : header & 0x1F; }
    /// A slice of a coded picture.
    bool isPicture(uint8_t header) const
    {
        constexpr uint8_t kAvcLastSlice = 5, kHevcLastSlice = 31;
        const uint8_t type = typeOf(header);
        return isHevc ? type <= kHevcLastSlice : type >= 1 && type <= kAvcLastSlice;
    }
    /// A slice of a picture that decoding can start at: an IDR picture of H.264, an intra random access picture of
    /// HEVC.
    bool startsDecoding(uint8_t header) const
    {
        constexpr uint8_t kAvcIdr = 5, kHevcFirstIntra = 16, kHevcLastIntra = 23;
        const uint8_t type = typeOf(header);
        return isHevc ? type >= kHevcFirstIntra && type <= kHevcLastIntra : type == kAvcIdr;
    }
    /// Of H.264: the picture's slices are kept for others to refer to. HEVC says it otherwise; it counts as one.
    bool isReference(uint8_t header) const
    {
        constexpr uint8_t kAvcReferenceBits = 0x60;
        return isHevc || (header & kAvcReferenceBits) != 0;
    }
};

/// The start of a sample up to its first slice: the whole units before it, as parameter sets and messages, and the
/// first byte of that slice's header.
struct SampleHead {
    std::vector<ByteReader::Bytes> unitsBefore;
    uint8_t sliceHeader = 0;
};

/// Walks the units of `head`, the start of a sample, as the stream converter reads them; none if it ends before the
/// first slice begins.
std::optional<SampleHead> walkToFirstSlice(ByteReader::Bytes head, size_t lengthSize, UnitTypes types)
{
    const SampleUnits read = readSampleUnits(head, lengthSize);
    SampleHead walked;
    for (size_t unit = 0; unit < read.units.size(); ++unit) {
        const ByteReader::Bytes bytes = read.units[unit];
        if (bytes.empty())
            continue;
        if (types.isPicture(bytes.front())) {
            walked.sliceHeader = bytes.front();
            return walked;
        }
        // A unit that the head cuts short is read whole from a longer head.
        if (!read.isWhole && unit + 1 == read.units.size())
            break;
        walked.unitsBefore.push_back(bytes);
    }
    return std::nullopt;
}

/// Reads the start of the sample into `bytes`, from `firstRead` bytes on and growing, until it walks to the first
/// slice. None if the sample cannot be read, or has no slice.
std::optional<SampleHead> readToFirstSlice(const Platform::InputFile& file, const Mp4::Sample& sample,
                                           size_t lengthSize, UnitTypes types, uint64_t firstRead,
                                           std::vector<uint8_t>& bytes)
{
    constexpr uint64_t kGrowth = 8;
    if (!file.contains(sample.offset, sample.size))
        return std::nullopt;
    for (uint64_t size = std::min<uint64_t>(sample.size, firstRead);;
         size = std::min<uint64_t>(sample.size, size * kGrowth)) {
        bytes.resize(size);
        if (!file.read(sample.offset, bytes))
            return std::nullopt;
        if (std::optional<SampleHead> head = walkToFirstSlice(bytes, lengthSize, types))
            return head;
        if (size == sample.size)
            return std::nullopt;
    }
}

// Most heads fit in the first read: a slice, or parameter sets and a message before it. A longer one, as after a long
// message of user data, is read again at eight times the size.
constexpr uint64_t kFirstHeadRead = 4096;
constexpr uint64_t kFirstSliceRead = 64;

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
        const UnitTypes types{.isHevc = track.description->code == fourCc("hvc1")};
        std::vector<uint8_t> bytes;
        const std::optional<SampleHead> head =
            readToFirstSlice(*movie_->file, *first, lengthSize, types, kFirstHeadRead, bytes);
        startsAtIntraPicture_ = head && types.startsDecoding(head->sliceHeader);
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
    const FGuard guard(lock_);
    const auto sample = samples_.sample(index);
    if (!sample || nalLengthSize_ == 0)
        return 0;
    std::vector<uint8_t> bytes;
    const std::optional<SampleHead> head =
        readToFirstSlice(*movie_->file, *sample, nalLengthSize_, UnitTypes{}, kFirstHeadRead, bytes);
    return head ? recoveryFrameCount(head->unitsBefore).value_or(0) : kUnreadable;
}

bool Mp4VideoTrackReader::isReference(int64_t index)
{
    const FGuard guard(lock_);
    const auto sample = samples_.sample(index);
    if (!sample || nalLengthSize_ == 0)
        return true;
    std::vector<uint8_t> bytes;
    const std::optional<SampleHead> head =
        readToFirstSlice(*movie_->file, *sample, nalLengthSize_, UnitTypes{}, kFirstSliceRead, bytes);
    return !head || UnitTypes{}.isReference(head->sliceHeader);
}

void Mp4VideoTrackReader::lockReader(bool lock)
{
    if (lock)
        lock_.lock();
    else
        lock_.unlock();
}

} // namespace Tollerwyn::Video
