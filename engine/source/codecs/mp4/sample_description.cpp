/*
 * Turns the sample entries of video and sound tracks into plain descriptions. Each parser reads
 * the fixed fields in the order of the entry, gives up if they are cut short, and then looks up
 * boxes in the bytes that remain, so the reader must stand exactly behind the fixed fields by
 * then. A missing box does not fail the entry. For sound, the version's fields, the code and the
 * boxes together decide the PCM layout.
 */
#include "engine/source/codecs/mp4/sample_description.h"

#include <bit>
#include <cmath>

namespace Tollerwyn::Video::Mp4 {

namespace {

/// The reserved bytes and the data reference with which every entry begins.
constexpr size_t kEntryHeaderSize = 8;

/// What `read(reader)` makes of the box on that path, if the box is there and long enough.
template <class Read>
auto readAtom(Bytes boxes, std::string_view path, Read read)
{
    // `read` runs before the length is checked, so it has to cope with the values that a missing
    // or short box yields.
    ByteReader reader(findBox(boxes, path));
    const auto atom = read(reader);
    return reader.ok() ? std::optional(atom) : std::nullopt;
}

std::optional<ColrAtom> readColr(Bytes payload)
{
    ByteReader reader(payload);
    const uint32_t type = reader.u32();
    if (type != fourCc("nclc") && type != fourCc("nclx"))
        return std::nullopt;
    ColrAtom colr{reader.u16(), reader.u16(), reader.u16()};
    if (!reader.ok())
        return ColrAtom{};
    // Read after the check, so that an nclx box that ends before this byte keeps its three codes.
    colr.fullRange = type == fourCc("nclx") && (reader.u8() & 0x80);
    return colr;
}

ClapAtom readClap(ByteReader& reader)
{
    const auto over = [&](double numerator) {
        // The numerator is read as the argument, before this denominator, and the braces below fix
        // the order of the four fractions. Halves round up: 5/2 gives 3 and -3/2 gives -1.
        const uint32_t denominator = reader.u32();
        return denominator == 0 ? 0 : static_cast<int64_t>(std::floor(numerator / denominator + 0.5));
    };
    return {over(reader.u32()), over(reader.u32()), over(reader.i32()), over(reader.i32())};
}

double readGamma(ByteReader& reader)
{
    // Read in a statement of its own, as the operands of a sum have no fixed order. The values 2
    // and 13107 give 2.2.
    const uint16_t whole = reader.u16();
    return whole + reader.u16() / 65535.0;
}

std::optional<EsDescriptor> readEsDescriptor(Bytes boxes, std::string_view path)
{
    ByteReader reader(findBox(boxes, path));
    readVersion(reader);
    return EsDescriptor::parse(reader.rest());
}

/// 0 for a size that no frame can have.
uint32_t frameBytes(uint64_t count, uint32_t size)
{
    return count * size <= UINT32_MAX ? static_cast<uint32_t>(count * size) : 0;
}

PcmLayout readVersion1Fields(ByteReader& reader)
{
    // `flags` stays 0, which leaves the number format to the entry's code.
    PcmLayout layout;
    layout.framesPerPacket = reader.u32();
    layout.bitsPerChannel = 8 * reader.u32();
    layout.bytesPerFrame = reader.u32();
    reader.skip(4);
    return layout;
}

PcmLayout readVersion2Fields(ByteReader& reader, SoundDescription& description)
{
    constexpr uint32_t kKnownSize = 72;

    const uint32_t size = reader.u32();
    const auto rate = std::bit_cast<double>(reader.u64());
    // The range is checked first, because converting a double that does not fit is undefined. A
    // NaN fails the comparison and gives 0 too.
    description.sampleRate = rate >= 0 && rate <= UINT32_MAX ? static_cast<uint32_t>(rate) : 0;
    description.channels = reader.u32();
    reader.skip(4);
    PcmLayout layout;
    layout.bitsPerChannel = reader.u32();
    layout.flags = reader.u32();
    const uint32_t bytesPerPacket = reader.u32();
    layout.framesPerPacket = reader.u32();
    layout.bytesPerFrame = frameBytes(layout.framesPerPacket, bytesPerPacket);
    // A larger stated size moves the boxes back by the difference: 80 skips 8 more bytes.
    reader.skip(size > kKnownSize ? size - kKnownSize : 0);
    return layout;
}

/// ISO entries keep their layout in 'pcmC'.
std::optional<PcmLayout> readIsoPcmLayout(Bytes boxes, uint32_t channels, uint32_t numberFormat)
{
    ByteReader reader(findBox(boxes, "pcmC"));
    const uint8_t version = readVersion(reader);
    const bool littleEndian = reader.u8() & 1;
    const uint32_t bits = reader.u8();
    if (!reader.ok() || version != 0)
        return std::nullopt;
    // Each channel takes whole bytes: 20 bits in 2 channels make 3 * 2 = 6 bytes a frame.
    return PcmLayout{bits, frameBytes(channels, (bits + 7) / 8), 1,
                     littleEndian ? numberFormat : numberFormat | PcmLayout::kBigEndian, true};
}

/// Older QuickTime entries tell the number format by their code, and the byte order by their code or by 'enda'.
std::optional<PcmLayout> completeLayout(PcmLayout layout, Bytes boxes, uint32_t numberFormat,
                                        std::optional<bool> usuallyBigEndian)
{
    const auto endaIsBig = readAtom(boxes, "wave/enda", [](ByteReader& reader) { return reader.u16() == 0; });
    // 'enda' outranks the code's usual byte order. With neither, as for 'fl32' without 'enda', the
    // layout stays unknown.
    if (!endaIsBig && !usuallyBigEndian)
        return std::nullopt;
    // Flags that the entry states outrank the code's number format, but their byte order is
    // cleared and decided anew below.
    layout.flags = (layout.flags != 0 ? layout.flags : numberFormat) & ~PcmLayout::kBigEndian;
    if (endaIsBig ? *endaIsBig : *usuallyBigEndian)
        layout.flags |= PcmLayout::kBigEndian;
    return layout;
}

std::optional<PcmLayout> pcmLayout(const SoundDescription& description, const PcmLayout& fields, Bytes boxes)
{
    switch (description.code) {
    case fourCc("ipcm"):
        return readIsoPcmLayout(boxes, description.channels, PcmLayout::kSigned);
    case fourCc("fpcm"):
        return readIsoPcmLayout(boxes, description.channels, PcmLayout::kFloat);
    case fourCc("lpcm"):
        // Only the fields of version 2 carry flags, so an 'lpcm' entry of another version gets no
        // layout.
        return fields.flags != 0 ? std::optional(fields) : std::nullopt;
    case fourCc("twos"):
    case fourCc("in24"):
    case fourCc("in32"):
        return completeLayout(fields, boxes, PcmLayout::kSigned, true);
    case fourCc("sowt"):
        return completeLayout(fields, boxes, PcmLayout::kSigned, false);
    case fourCc("fl32"):
        return completeLayout(fields, boxes, PcmLayout::kFloat, std::nullopt);
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<VideoDescription> VideoDescription::parse(const Box& entry)
{
    ByteReader reader(entry.payload);
    reader.skip(kEntryHeaderSize + 16); // Version, vendor and qualities.
    VideoDescription description{entry.type, reader.u16(), reader.u16()};
    reader.skip(50); // Resolution, frame count, compressor name and depth.
    if (!reader.ok())
        return std::nullopt;

    const Bytes boxes = reader.rest();
    description.colr = readColr(findBox(boxes, "colr"));
    description.pasp = readAtom(boxes, "pasp", [](ByteReader& atom) { return PaspAtom{atom.u32(), atom.u32()}; });
    description.clap = readAtom(boxes, "clap", readClap);
    description.fiel = readAtom(boxes, "fiel", [](ByteReader& atom) { return FielAtom{atom.u8(), atom.u8()}; });
    description.gamma = readAtom(boxes, "gama", readGamma);
    description.esds = readEsDescriptor(boxes, "esds");
    // Copied, so that the description owns these bytes. An empty vector stands for a missing box.
    const Bytes avcC = findBox(boxes, "avcC");
    description.avcC.assign(avcC.begin(), avcC.end());
    const Bytes hvcC = findBox(boxes, "hvcC");
    description.hvcC.assign(hvcC.begin(), hvcC.end());
    return description;
}

std::optional<SoundDescription> SoundDescription::parse(const Box& entry, bool isoVersion1)
{
    ByteReader reader(entry.payload);
    reader.skip(kEntryHeaderSize);
    const uint16_t version = reader.u16();
    reader.skip(6); // Revision and vendor.
    SoundDescription description{entry.type, reader.u16()};
    const uint32_t sampleSize = reader.u16();
    reader.skip(4); // Compression and packet size.
    // The rate is 16.16 fixed point: 0xAC440000 gives 44100.
    description.sampleRate = reader.u32() >> 16;

    // Holds unless the version brings fields of its own: 16 bits in 2 channels make 4 bytes a
    // frame, with one frame to a packet.
    PcmLayout fields{sampleSize, sampleSize / 8 * description.channels, 1};
    if (version == 1 && !isoVersion1)
        fields = readVersion1Fields(reader);
    else if (version == 2)
        fields = readVersion2Fields(reader, description);
    if (!reader.ok())
        return std::nullopt;

    const Bytes boxes = reader.rest();
    // Comes after the version's fields, since version 2 replaces the channel count that the ISO
    // layouts use.
    description.pcm = pcmLayout(description, fields, boxes);
    description.esds = readEsDescriptor(boxes, "esds");
    if (!description.esds)
        description.esds = readEsDescriptor(boxes, "wave/esds");
    return description;
}

} // namespace Tollerwyn::Video::Mp4
