/*
 * Converts between the nested descriptors of an elementary stream, each a tag, a length and a
 * payload, and the fields of EsDescriptor. Parsing works from the outside in, searching each
 * payload for the next descriptor. Writing works from the inside out, because a descriptor's
 * length is known only when its payload is complete.
 */
#include "engine/source/frameworks/mpeg4/es_descriptor.h"

namespace Tollerwyn::Video {

namespace {

using Bytes = ByteReader::Bytes;

enum class Tag : uint8_t { Stream = 3, DecoderConfig = 4, DecoderSpecificInfo = 5, SyncLayerConfig = 6 };

constexpr int kLengthBytes = 4;
constexpr uint8_t kMoreLength = 0x80;

/// The payload of the first descriptor with that tag; empty if there is none.
Bytes findDescriptor(Bytes descriptors, Tag tag)
{
    for (ByteReader reader(descriptors); !reader.rest().empty();) {
        const auto found = static_cast<Tag>(reader.u8());
        uint32_t length = 0;
        uint8_t byte = kMoreLength;
        // Each length byte gives seven bits, and its top bit announces another: 0x81 0x05 is 1 <<
        // 7 | 5 = 133. The loop stops after four bytes even if the last announces more.
        for (int i = 0; i < kLengthBytes && (byte & kMoreLength); ++i) {
            byte = reader.u8();
            length = length << 7 | (byte & ~kMoreLength);
        }
        const Bytes payload = reader.bytes(length);
        if (found == tag)
            return payload;
    }
    return {};
}

void appendNumber(std::vector<uint8_t>& out, uint32_t value, int width)
{
    // Puts the most significant byte first; with a width of 3 the shifts are 16, 8 and 0.
    while (width-- > 0)
        out.push_back(static_cast<uint8_t>(value >> 8 * width));
}

void appendDescriptor(std::vector<uint8_t>& out, Tag tag, Bytes payload, EsDescriptor::Form form)
{
    out.push_back(static_cast<uint8_t>(tag));
    // A payload of 200 bytes has the compact length 0x81 0x48 and the fixed one 0x80 0x80 0x81
    // 0x48. The compact form leaves out only leading zero groups, since a size that reaches one
    // shift also reaches the smaller ones.
    for (int shift = 7 * (kLengthBytes - 1); shift > 0; shift -= 7) {
        if (form == EsDescriptor::Form::FixedSize || payload.size() >> shift)
            out.push_back(static_cast<uint8_t>(payload.size() >> shift | kMoreLength));
    }
    out.push_back(static_cast<uint8_t>(payload.size() & ~kMoreLength));
    out.insert(out.end(), payload.begin(), payload.end());
}

} // namespace

std::optional<EsDescriptor> EsDescriptor::parse(Bytes bytes)
{
    constexpr uint8_t kDependsOnStream = 0x80;
    constexpr uint8_t kHasUrl = 0x40;
    constexpr uint8_t kHasClockStream = 0x20;

    ByteReader stream(findDescriptor(bytes, Tag::Stream));
    stream.skip(2); // The stream's id.
    const uint8_t flags = stream.u8();
    stream.skip(flags & kDependsOnStream ? 2 : 0);
    stream.skip(flags & kHasUrl ? stream.u8() : 0);
    stream.skip(flags & kHasClockStream ? 2 : 0);

    ByteReader config(findDescriptor(stream.rest(), Tag::DecoderConfig));
    // The braces keep the reads in order, 13 bytes in all. The stream type is the upper six bits
    // of the second byte.
    EsDescriptor descriptor{config.u8(), static_cast<uint8_t>(config.u8() >> 2),
                            static_cast<uint32_t>(config.number(3)), config.u32(), config.u32()};
    // A missing stream descriptor or decoder configuration leaves no bytes to read, so this one
    // test covers both. Missing specific info is no failure and leaves the vector empty.
    if (!config.ok())
        return std::nullopt;
    const Bytes info = findDescriptor(config.rest(), Tag::DecoderSpecificInfo);
    descriptor.decoderSpecificInfo.assign(info.begin(), info.end());
    return descriptor;
}

std::vector<uint8_t> EsDescriptor::serialize(Form form) const
{
    constexpr uint8_t kReservedBit = 1;
    constexpr uint8_t kSyncLayerOfMp4[] = {2};

    // Stream type 5 becomes 5 << 2 | 1 = 0x15.
    std::vector<uint8_t> config{objectType, static_cast<uint8_t>(streamType << 2 | kReservedBit)};
    appendNumber(config, bufferSize, 3);
    appendNumber(config, maxBitRate, 4);
    appendNumber(config, averageBitRate, 4);
    if (!decoderSpecificInfo.empty())
        appendDescriptor(config, Tag::DecoderSpecificInfo, decoderSpecificInfo, form);

    // Three zero bytes: id 0, and no flag that would announce an optional field.
    std::vector<uint8_t> stream(3); // Id and flags.
    appendDescriptor(stream, Tag::DecoderConfig, config, form);
    if (form == Form::Compact)
        appendDescriptor(stream, Tag::SyncLayerConfig, kSyncLayerOfMp4, form);

    std::vector<uint8_t> whole;
    appendDescriptor(whole, Tag::Stream, stream, form);
    return whole;
}

} // namespace Tollerwyn::Video
