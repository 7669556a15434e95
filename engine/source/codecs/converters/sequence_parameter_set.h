#pragma once

#include "base/byte_reader.h"
#include "morvelt/geometry.h"

#include <array>
#include <optional>

namespace Tollerwyn::Video {

/// What an H.264 sequence parameter set says of its pictures.
struct SequenceParameterSet {
    Size picture; ///< After cropping: what is shown.
    std::optional<bool> fullRange;
    /// Primaries, transfer and matrix, with the codes of the colour description.
    std::optional<std::array<uint8_t, 3>> colorDescription;
};

/// Reads the NAL unit of a sequence parameter set as far as its colour description. None if it ends first, or its
/// fields make no picture.
std::optional<SequenceParameterSet> parseSequenceParameterSet(ByteReader::Bytes unit);

} // namespace Tollerwyn::Video
