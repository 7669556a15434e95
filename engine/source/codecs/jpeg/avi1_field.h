#pragma once

#include "base/byte_reader.h"

#include <optional>
#include <vector>

namespace Tollerwyn::Video {

/// One field of a Motion-JPEG frame: a JPEG picture that opens with an "AVI1" segment and may lack Huffman tables.
struct Avi1Field {
    static constexpr size_t kJpegHeaderSize = 440;

    /// What follows the segment.
    ByteReader::Bytes data;
    /// Where to look for the next field.
    ByteReader::Bytes rest;

    /// None unless `bytes` begin with such a field and hold all of it. The first field may leave its size open.
    static std::optional<Avi1Field> read(ByteReader::Bytes bytes, bool isFirst);

    /// Makes a complete picture of it, with the standard tables.
    void writeJpeg(std::vector<uint8_t>& jpeg) const;
};

} // namespace Tollerwyn::Video
