#pragma once

#include "base/byte_reader.h"

#include <vector>

namespace Tollerwyn::Video {

/// The NAL units of a length-prefixed sample, or of the start of one, in order. Most samples give each unit a length of
/// its own; some cameras put one length around a prefix unit and, behind it, the picture's own units, each after a
/// start code. Those come out as units of their own, so every reader of samples sees the same units.
struct SampleUnits {
    /// A length of 0 gives an empty unit.
    std::vector<ByteReader::Bytes> units;
    /// Every length fits in the bytes. Otherwise the last unit holds what is left of the one that runs past them, and
    /// may be cut short; those before it are whole.
    bool isWhole = true;
};

/// `lengthSize` is the length field's size, 1 to 4.
SampleUnits readSampleUnits(ByteReader::Bytes bytes, size_t lengthSize);

} // namespace Tollerwyn::Video
