#include "engine/source/codecs/mp4/box.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Tollerwyn::Video::Mp4 {

std::optional<BoxHeader> readBoxHeader(Bytes start, uint64_t room)
{
    constexpr uint32_t kToTheEnd = 0;
    constexpr uint32_t kLargeSizeFollows = 1;

    ByteReader reader(start);
    uint64_t size = reader.u32();
    const uint32_t type = reader.u32();
    if (size == kLargeSizeFollows)
        size = reader.u64();
    else if (size == kToTheEnd)
        size = room;
    const auto headerSize = static_cast<uint32_t>(start.size() - reader.rest().size());
    if (!reader.ok() || size < headerSize || size > room)
        return std::nullopt;
    return BoxHeader{type, headerSize, size - headerSize};
}

namespace {

/// The boxes whose payload is nothing but other boxes.
bool isContainer(uint32_t type)
{
    constexpr std::array kContainers = {fourCc("moov"), fourCc("trak"), fourCc("mdia"), fourCc("minf"),
                                        fourCc("stbl"), fourCc("edts"), fourCc("dinf"), fourCc("mvex")};
    return std::ranges::count(kContainers, type) != 0;
}

} // namespace

std::optional<uint64_t> plausibleBoxSize(Bytes start, uint64_t room)
{
    const auto header = ByteReader(start).u32() != 0 ? readBoxHeader(start, room) : std::nullopt;
    if (!header)
        return std::nullopt;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto letter = static_cast<char>(header->type >> shift);
        if (!std::isalnum(static_cast<unsigned char>(letter)) && letter != ' ')
            return std::nullopt;
    }
    return header->size + header->payloadSize;
}

std::optional<Box> takeBox(Bytes& boxes)
{
    // Only the last box of a file may say it reaches to the end with a size of 0. Inside another box, some writers
    // mean by it the rest of the parent, while in damaged files it stands before siblings, such as the media of a
    // track after its edits. So such a box holds the rest of the parent, and the walk goes on inside it, from its
    // first child on, which finds both.
    const bool reachesToTheEnd = ByteReader(boxes).u32() == 0;
    const auto header = readBoxHeader(boxes, UINT64_MAX);
    if (!header)
        return std::nullopt;
    const uint64_t claimedEnd = std::min<uint64_t>(header->size + header->payloadSize, boxes.size());
    const uint64_t end =
        isContainer(header->type)
            ? wholeChildrenEnd(
                  header->size, claimedEnd, boxes.size(),
                  [&](uint64_t offset) { return plausibleBoxSize(boxes.subspan(offset), boxes.size() - offset); })
            : claimedEnd;
    const Box box{header->type, boxes.subspan(header->size, end - header->size)};
    boxes = boxes.subspan(reachesToTheEnd ? header->size : end);
    return box;
}

Bytes findBox(Bytes boxes, std::string_view path)
{
    const uint32_t type = fourCc({path[0], path[1], path[2], path[3]});
    while (const auto box = takeBox(boxes)) {
        if (box->type == type)
            return path.size() > 4 ? findBox(box->payload, path.substr(5)) : box->payload;
    }
    return {};
}

uint8_t readVersion(ByteReader& reader)
{
    return static_cast<uint8_t>(reader.u32() >> 24);
}

std::optional<uint32_t> readEntryCount(ByteReader& reader, uint32_t bitsPerEntry)
{
    const uint32_t count = reader.u32();
    if (!reader.ok() || (uint64_t{count} * bitsPerEntry + 7) / 8 > reader.rest().size())
        return std::nullopt;
    return count;
}

} // namespace Tollerwyn::Video::Mp4
