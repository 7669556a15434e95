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

/// A box in memory.
struct Box {
    uint32_t type = 0;
    Bytes payload;
};

/// Takes the first box off `boxes`. None at their end, or where they are damaged. These are the boxes inside another:
/// one whose size is 0 holds the rest of them, and leaves its own children to be taken next.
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
