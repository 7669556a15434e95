#pragma once

#include "base/byte_reader.h"
#include "morvelt/geometry.h"

#include <array>
#include <optional>

namespace Tollerwyn::Video {

class NalBitReader;

/// What the stream's own header says of its pictures: a sequence parameter set of H.264 or HEVC, or the headers before
/// an MPEG-4 video object layer.
struct SequenceParameterSet {
    Size picture; ///< After cropping: what is shown.
    std::optional<bool> fullRange;
    /// Primaries, transfer and matrix, with the codes of the colour description.
    std::optional<std::array<uint8_t, 3>> colorDescription;
};

/// Reads the NAL unit of a sequence parameter set as far as its colour description. None if it ends first, or its
/// fields make no picture.
std::optional<SequenceParameterSet> parseSequenceParameterSet(ByteReader::Bytes unit);
/// The same for the NAL unit of an HEVC sequence parameter set.
std::optional<SequenceParameterSet> parseHevcSequenceParameterSet(ByteReader::Bytes unit);

/// The fields of a video signal after the flag that says they are there, as far as the colour description: the
/// format, the range and the codes of primaries, transfer and matrix.
void readVideoSignal(NalBitReader& reader, SequenceParameterSet& set);

} // namespace Tollerwyn::Video
