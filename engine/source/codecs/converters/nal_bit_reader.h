#pragma once

#include "base/byte_reader.h"

#include <algorithm>
#include <optional>

namespace Tollerwyn::Video {

/// Reads the fields of a NAL unit's payload bit by bit: past its header and the emulation-prevention bytes. Each read
/// answers none once the unit has ended.
class NalBitReader {
public:
    /// An H.264 unit's header is one byte, an HEVC unit's two.
    explicit NalBitReader(ByteReader::Bytes unit, size_t headerSize = 1)
        : rest_(unit.subspan(std::min(headerSize, unit.size())))
    {}

    /// Bits of a stream that has no emulation-prevention bytes, such as MPEG-4 or H.263 video, from their first.
    static NalBitReader plain(ByteReader::Bytes bytes)
    {
        NalBitReader reader(bytes, 0);
        reader.unescapes_ = false;
        return reader;
    }

    std::optional<bool> bit();
    /// Up to 32 bits, the first the highest.
    std::optional<uint32_t> bits(int count);
    /// False if the unit ends before that many bits.
    bool skip(int64_t count);
    /// An unsigned Exp-Golomb code. None also for a code longer than any field has.
    std::optional<uint32_t> number();
    /// A signed Exp-Golomb code.
    std::optional<int32_t> signedNumber();

private:
    ByteReader::Bytes rest_;
    uint8_t byte_ = 0;
    int bitsLeft_ = 0;
    int zeros_ = 0;
    bool unescapes_ = true;
};

} // namespace Tollerwyn::Video
