#pragma once

#include "base/byte_reader.h"

#include <optional>

namespace Tollerwyn::Video {

/// Reads the fields of an H.264 NAL unit's payload bit by bit: past its header byte and the emulation-prevention
/// bytes. Each read answers none once the unit has ended.
class NalBitReader {
public:
    explicit NalBitReader(ByteReader::Bytes unit) : rest_(unit.empty() ? unit : unit.subspan(1)) {}

    std::optional<bool> bit();
    /// Up to 32 bits, the first the highest.
    std::optional<uint32_t> bits(int count);
    /// An unsigned Exp-Golomb code. None also for a code longer than any field has.
    std::optional<uint32_t> number();
    /// A signed Exp-Golomb code.
    std::optional<int32_t> signedNumber();

private:
    ByteReader::Bytes rest_;
    uint8_t byte_ = 0;
    int bitsLeft_ = 0;
    int zeros_ = 0;
};

} // namespace Tollerwyn::Video
