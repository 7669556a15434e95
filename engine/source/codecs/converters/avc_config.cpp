/*
 * Converts H.264 parameter sets between an avcC record, an AvcConfig and a prefix with start
 * codes, and tells which framing a sample uses. parseAvcC fills the configuration with views into
 * the record, so the record's bytes must outlive it. Both builders copy the bytes into a vector of
 * their own.
 */
#include "engine/source/codecs/converters/avc_config.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

using Bytes = ByteReader::Bytes;

constexpr uint8_t kLengthSizeBits = 0x03;
constexpr uint8_t kSequenceCountBits = 0x1F;

// Each set is a 16-bit length followed by that many bytes. Running out of input is not tested
// here; parseAvcC asks the reader once, at the end.
std::vector<Bytes> readSets(ByteReader& reader, size_t count)
{
    std::vector<Bytes> sets(count);
    for (Bytes& set : sets)
        set = reader.bytes(reader.u16());
    return sets;
}

void append(std::vector<uint8_t>& out, Bytes bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void appendSets(std::vector<uint8_t>& out, uint8_t reservedBits, const std::vector<Bytes>& sets)
{
    // The count shares its byte with reserved bits that are set: one sequence set with 0xE0 gives
    // 0xE1.
    out.push_back(static_cast<uint8_t>(reservedBits | sets.size()));
    for (const Bytes set : sets) {
        out.push_back(static_cast<uint8_t>(set.size() >> 8));
        out.push_back(static_cast<uint8_t>(set.size()));
        append(out, set);
    }
}

Bytes firstOf(const std::vector<Bytes>& sets)
{
    return sets.empty() ? Bytes() : sets.front();
}

bool startsWith(Bytes bytes, Bytes prefix)
{
    // The size is compared first because first() must not ask for more bytes than there are.
    return bytes.size() >= prefix.size() && std::ranges::equal(bytes.first(prefix.size()), prefix);
}

} // namespace

std::optional<AvcConfig> parseAvcC(Bytes record)
{
    ByteReader reader(record);
    // Elements of a braced list are evaluated from left to right, so the four reads follow the
    // order of the record.
    AvcConfig config{reader.u8(), reader.u8(), reader.u8(), reader.u8()};
    // The field holds the size less one: 0xFF gives 3 + 1 = 4.
    config.nalLengthSize = (reader.u8() & kLengthSizeBits) + 1;
    config.sequenceParameterSets = readSets(reader, reader.u8() & kSequenceCountBits);
    config.pictureParameterSets = readSets(reader, reader.u8());
    if (!reader.ok())
        return std::nullopt;
    return config;
}

std::vector<uint8_t> buildAvcC(const AvcConfig& config)
{
    // Profile, compatibility and level follow the set's header byte.
    const Bytes sequence = firstOf(config.sequenceParameterSets);
    // Bytes 1 to 3 of the first sequence set are read below, so a shorter set gives no record.
    if (sequence.size() < 4 || firstOf(config.pictureParameterSets).empty())
        return {};
    // The three bytes come from the set itself, not from the fields of the configuration. A
    // nalLengthSize of 4 makes the last byte 0xFC | 3 = 0xFF.
    std::vector<uint8_t> record{config.configurationVersion, sequence[1], sequence[2], sequence[3],
                                static_cast<uint8_t>(~kLengthSizeBits | (config.nalLengthSize - 1))};
    appendSets(record, static_cast<uint8_t>(~kSequenceCountBits), config.sequenceParameterSets);
    appendSets(record, 0, config.pictureParameterSets);
    return record;
}

std::vector<uint8_t> buildStartCodeParameterSets(const AvcConfig& config)
{
    if (firstOf(config.sequenceParameterSets).empty() || firstOf(config.pictureParameterSets).empty())
        return {};
    std::vector<uint8_t> prefix;
    // Sequence sets go first because picture sets refer to them.
    for (const auto* sets : {&config.sequenceParameterSets, &config.pictureParameterSets}) {
        for (const Bytes set : *sets) {
            append(prefix, kStartCode);
            append(prefix, set);
        }
    }
    return prefix;
}

ByteStreamFormat detectByteStreamFormat(const AvcConfig& config, Bytes sample)
{
    // With lengths of four bytes, the short start code is the beginning of a length from 256 to 511.
    const bool shortStartCode = config.nalLengthSize < 4 && startsWith(sample, Bytes(kStartCode).subspan(1));
    // The long start code counts even with lengths of four bytes, where it would otherwise mean a
    // unit of a single byte.
    if (sample.size() >= sizeof kStartCode && (shortStartCode || startsWith(sample, kStartCode)))
        return ByteStreamFormat::StartCodes;
    // There must be at least one byte after the length, so with nalLengthSize 4 a sample of 4
    // bytes is Unknown and one of 5 is LengthPrefixed.
    return sample.size() > config.nalLengthSize ? ByteStreamFormat::LengthPrefixed : ByteStreamFormat::Unknown;
}

} // namespace Tollerwyn::Video
