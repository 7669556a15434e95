#pragma once

#include "base/byte_reader.h"
#include "engine/source/codecs/four_cc.h"

#include <optional>
#include <string_view>

namespace Tollerwyn::Video::Mp4 {

using Bytes = ByteReader::Bytes;

/// What precedes the payload of a box.
struct BoxHeader {
    static constexpr size_t kLargest = 16;

    uint32_t type = 0;
    uint32_t size = 0;
    uint64_t payloadSize = 0;
};

/// `room` is the distance from `start` to the end of the parent or the file. A box that overruns it is no box.
std::optional<BoxHeader> readBoxHeader(Bytes start, uint64_t room);

/// The whole size of a box that begins at `start` and lies within `room`, if it looks like one: its size is not 0 and
/// its type is spelled in letters, digits and spaces.
std::optional<uint64_t> plausibleBoxSize(Bytes start, uint64_t room);

/// Where the children of a container end, from the offset of the first, the end that the container's size claims and
/// the end of its parent. Some writers give a container a size a little short of its last child, whose bytes are all
/// there: the container then reaches to the end of that child, if a box or the parent's end follows there and not at
/// the claimed end, and grows by no more than its own size. `boxSizeAt(offset)` is `plausibleBoxSize` there.
template <class BoxSizeAt>
uint64_t wholeChildrenEnd(uint64_t first, uint64_t claimedEnd, uint64_t parentEnd, BoxSizeAt boxSizeAt)
{
    uint64_t offset = first;
    while (offset < claimedEnd) {
        const std::optional<uint64_t> size = boxSizeAt(offset);
        if (!size)
            return claimedEnd;
        offset += *size;
    }
    const auto isFollowedThere = [&](uint64_t end) { return end == parentEnd || boxSizeAt(end).has_value(); };
    const bool isShort = offset != claimedEnd && offset - first <= 2 * (claimedEnd - first);
    return isShort && isFollowedThere(offset) && !isFollowedThere(claimedEnd) ? offset : claimedEnd;
}

/// A box in memory.
struct Box {
    uint32_t type = 0;
    Bytes payload;
};

/// Takes the first box off `boxes`. None at their end, or where they are damaged. These are the boxes inside another:
/// one that overruns them is read to their end; one whose size is 0 holds the rest of them, and leaves its own children
/// to be taken next; a container a little short of its last child reaches to that child's end.
std::optional<Box> takeBox(Bytes& boxes);

/// The payload of the first box on a path such as "mdia/minf/stbl"; empty if there is none.
///
/// Only paths that the code spells out are followed, so a file cannot make the parser nest any deeper.
Bytes findBox(Bytes boxes, std::string_view path);

/// Reads the version and skips the flags with which a "full" box begins.
uint8_t readVersion(ByteReader& reader);

/// Reads the entry count of a table. None if that many entries do not follow, which bounds what tables allocate.
std::optional<uint32_t> readEntryCount(ByteReader& reader, uint32_t bitsPerEntry);

} // namespace Tollerwyn::Video::Mp4
