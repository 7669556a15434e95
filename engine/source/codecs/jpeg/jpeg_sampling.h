#pragma once

#include "base/byte_reader.h"

namespace Tollerwyn::Video {

/// How a JPEG picture samples its colours, as far as the decoder here is concerned.
enum class JpegSampling {
    Unknown,   ///< The bytes end, or are damaged, before the frame header.
    Decodable, ///< Three components, the chroma at half the width, and at full or half the height.
    Other,     ///< Grey, 4:4:4, 4:1:1 and the rest.
};

/// Reads the frame header of a picture, or the start of one, and nothing after it. A picture that opens with an
/// "AVI1" segment is read as well: that segment is skipped as any other.
JpegSampling readJpegSampling(ByteReader::Bytes picture);

} // namespace Tollerwyn::Video
