#pragma once

#include "engine/source/codecs/converters/sequence_parameter_set.h"

namespace Tollerwyn::Video {

/// The first sequence parameter set in an HEVC configuration record ('hvcC'), or nothing if it has none.
ByteReader::Bytes firstHevcSequenceParameterSet(ByteReader::Bytes record);

/// What the headers of MPEG-4 video's configuration say: the size of the first rectangular video object layer, and
/// the colours of the visual object before it. None without such a layer, or if its fields end first.
std::optional<SequenceParameterSet> parseVideoObjectLayer(ByteReader::Bytes configuration);

/// The size that an H.263 picture's header names, standard or custom. None if the bytes do not begin with a header
/// that names one.
std::optional<Size> parseH263PictureSize(ByteReader::Bytes picture);

} // namespace Tollerwyn::Video
