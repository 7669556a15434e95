#include "engine/source/codecs/converters/stream_converter.h"

#include "core/source/common/media_attr.h"
#include "core/source/common/memory_buffers.h"
#include "core/source/common/sample_timing.h"
#include "core/source/common/value_objects.h"
#include "engine/source/codecs/converters/avc_config.h"
#include "engine/source/codecs/converters/nal_bit_reader.h"
#include "engine/source/codecs/converters/sample_units.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

using Bytes = ByteReader::Bytes;
using Pieces = std::vector<Bytes>;

class PassThroughConverter final : public Implements<IElementaryStreamConverter> {
public:
    IMediaSample* convert(IMediaSample* sample, IMediaAttributes*, IImageAllocator* allocator) override
    {
        return allocator ? retained(sample) : nullptr;
    }
};

/// One run of a converter that writes a new sample. It keeps the source locked.
class Conversion {
public:
    Conversion(IMediaSample* source, IMediaAttributes* target, IImageAllocator* allocator)
        : buffer_(adopt(source && allocator ? source->getBuffer() : nullptr)), locked_(buffer_.get()),
          timing_(adopt(source ? source->getTiming() : nullptr)), allocator_(allocator),
          alignment_(MediaAttr::getVideoBufferAlignment(target).value_or(kDefaultAlignment))
    {}

    /// Empty if there is nothing to convert.
    Bytes input() const { return locked_.bytes(); }
    ISampleTiming* timing() const { return timing_.get(); }

    /// An owned sample of exactly these bytes, or null.
    IMediaSample* write(const Pieces& pieces, IMediaAttributes* attributes) const
    {
        uint64_t size = 0;
        for (const Bytes piece : pieces)
            size += piece.size();
        if (size == 0)
            return nullptr;
        MemoryBlockRequest request(size, alignment_);
        IPtr<IMediaSample> sample = adopt(allocator_->allocateBuffer(timing(), attributes, &request));
        const IPtr<ILockableBuffer> buffer = adopt(sample ? sample->getBuffer() : nullptr);
        const LockedBufferView locked(buffer.get());
        MemoryBlock room = buffer ? buffer->capacity() : MemoryBlock{};
        if (!room.data || room.size < size)
            return nullptr;
        for (const Bytes piece : pieces)
            room.data = std::copy_n(piece.data(), piece.size(), room.data);
        return sample.take();
    }

private:
    static constexpr int32_t kDefaultAlignment = 16;

    IPtr<ILockableBuffer> buffer_;
    LockedBufferView locked_;
    IPtr<ISampleTiming> timing_;
    IImageAllocator* allocator_;
    uint32_t alignment_;
};

class SampleCopyConverter final : public Implements<IElementaryStreamConverter> {
public:
    IMediaSample* convert(IMediaSample* sample, IMediaAttributes* target, IImageAllocator* allocator) override
    {
        const Conversion conversion(sample, target, allocator);
        return conversion.write({conversion.input()}, target);
    }
};

// The header byte of a NAL unit.
constexpr uint8_t kNalTypeBits = 0x1F;
constexpr uint8_t kNalReferenceBits = 0x60;
constexpr uint8_t kNonIdrSlice = 1;
constexpr uint8_t kIdrSlice = 5;
constexpr uint8_t kAccessUnitDelimiter = 9;
constexpr uint8_t kSupplementalInfo = 6;

/// Every NAL unit of a length-prefixed sample; none if a unit runs past the end.
std::optional<Pieces> splitUnits(Bytes sample, size_t lengthSize)
{
    SampleUnits read = readSampleUnits(sample, lengthSize);
    if (!read.isWhole)
        return std::nullopt;
    return std::move(read.units);
}

/// The units, each behind a length of that many bytes. Each fits, since none is longer than the length that held it.
std::vector<uint8_t> withLengths(const Pieces& units, size_t lengthSize)
{
    std::vector<uint8_t> sample;
    for (const Bytes unit : units) {
        for (size_t byte = lengthSize; byte-- > 0;)
            sample.push_back(static_cast<uint8_t>(unit.size() >> 8 * byte));
        sample.insert(sample.end(), unit.begin(), unit.end());
    }
    return sample;
}

/// An I or SI slice: its macroblocks refer to no other picture.
bool isIntraSlice(Bytes unit)
{
    constexpr uint32_t kSliceKinds = 5;
    constexpr uint32_t kIntra = 2;
    constexpr uint32_t kSwitchingIntra = 4;
    NalBitReader header(unit);
    const std::optional<uint32_t> firstMacroblock = header.number();
    const std::optional<uint32_t> sliceType = header.number();
    return firstMacroblock && sliceType &&
           (*sliceType % kSliceKinds == kIntra || *sliceType % kSliceKinds == kSwitchingIntra);
}

/// An IDR picture, or one whose every slice is intra-coded: a decoder can begin there, though in an open group the
/// pictures that follow it in the stream and are shown before it refer to the group before.
bool canStartDecoding(const Pieces& units)
{
    bool hasSlices = false;
    for (const Bytes unit : units) {
        const uint8_t header = unit.empty() ? 0 : unit.front();
        if ((header & kNalTypeBits) == kIdrSlice && (header & kNalReferenceBits) != 0)
            return true;
        if ((header & kNalTypeBits) == kNonIdrSlice) {
            if (!isIntraSlice(unit))
                return false;
            hasSlices = true;
        }
    }
    return hasSlices;
}

constexpr int kByte = 8;

/// A message's type or size: a run of 255s, then the rest. None if the unit ends first.
std::optional<uint32_t> messageNumber(NalBitReader& reader)
{
    constexpr uint32_t kMore = 0xFF;
    uint32_t value = 0;
    for (std::optional<uint32_t> byte = reader.bits(kByte); byte; byte = reader.bits(kByte)) {
        value += *byte;
        if (*byte != kMore)
            return value;
    }
    return std::nullopt;
}

/// The recovery point that an SEI unit states, if it does.
std::optional<uint32_t> recoveryPointOf(Bytes unit)
{
    constexpr uint32_t kRecoveryPoint = 6;
    NalBitReader reader(unit);
    for (;;) {
        const std::optional<uint32_t> type = messageNumber(reader);
        const std::optional<uint32_t> size = messageNumber(reader);
        if (!type || !size)
            return std::nullopt;
        if (*type == kRecoveryPoint)
            return reader.number();
        for (uint32_t i = 0; i < *size; ++i) {
            if (!reader.bits(kByte))
                return std::nullopt;
        }
    }
}

/// An access unit delimiter has to stay in front of the parameter sets.
Pieces withStartCodes(const Pieces& units, Bytes parameterSets)
{
    Pieces pieces;
    for (const Bytes unit : units)
        pieces.insert(pieces.end(), {Bytes(kStartCode), unit});
    const bool delimited = !units.front().empty() && units.front().front() == kAccessUnitDelimiter;
    pieces.insert(pieces.begin() + (delimited ? 2 : 0), parameterSets);
    return pieces;
}

class H264StreamConverter final : public Implements<IElementaryStreamConverter> {
public:
    IMediaSample* convert(IMediaSample* sample, IMediaAttributes* target, IImageAllocator* allocator) override
    {
        using enum ByteStreamFormat;
        const Conversion conversion(sample, target, allocator);
        const Bytes input = conversion.input();
        const std::optional<AvcConfig> config = parseAvcC(bytesOf(MediaAttr::getVideoAvcCAtom(target)));
        std::optional<bool> isKeyFrame = timesOf(conversion.timing()).isKeyFrame;
        if (input.empty() || !config || !isKeyFrame)
            return nullptr;

        const ByteStreamFormat from = detectByteStreamFormat(*config, input);
        const std::optional<ByteStreamFormat> to = MediaAttr::getVideoByteStreamFormat(target);
        if (to != StartCodes && !(to == LengthPrefixed && from == LengthPrefixed))
            return nullptr;
        const std::optional<Pieces> units = from == StartCodes ? Pieces() : splitUnits(input, config->nalLengthSize);
        if (!units)
            return nullptr;
        if (*isKeyFrame && from == LengthPrefixed && !canStartDecoding(*units) && !recoveryFrameCount(*units)) {
            isKeyFrame = false;
            conversion.timing()->setKeyFrame(false);
        }

        std::vector<uint8_t> parameterSets;
        if (*isKeyFrame) {
            parameterSets = buildStartCodeParameterSets(*config);
            if (parameterSets.empty())
                return nullptr;
        }
        // A decoder of length-prefixed samples has the parameter sets from the record.
        if (to == LengthPrefixed) {
            const std::vector<uint8_t> lengths = withLengths(*units, config->nalLengthSize);
            return conversion.write({Bytes(lengths)}, nullptr);
        }
        return conversion.write(
            from == StartCodes ? Pieces{parameterSets, input} : withStartCodes(*units, parameterSets), nullptr);
    }
};

} // namespace

std::optional<uint32_t> recoveryFrameCount(std::span<const ByteReader::Bytes> units)
{
    for (const Bytes unit : units) {
        const uint8_t header = unit.empty() ? 0 : unit.front();
        if ((header & kNalTypeBits) == kIdrSlice || (header & kNalTypeBits) == kNonIdrSlice)
            return std::nullopt;
        if ((header & kNalTypeBits) == kSupplementalInfo) {
            if (const std::optional<uint32_t> count = recoveryPointOf(unit))
                return count;
        }
    }
    return std::nullopt;
}

IElementaryStreamConverter* ElementaryStreamConverterFactory::create(ConverterKind kind)
{
    switch (kind) {
    case ConverterKind::PassThrough:
        return makeObject<PassThroughConverter>().take();
    case ConverterKind::Copy:
        return makeObject<SampleCopyConverter>().take();
    case ConverterKind::H264:
        return makeObject<H264StreamConverter>().take();
    }
    return nullptr;
}

} // namespace Tollerwyn::Video
