#pragma once

#include "morvelt/codec_descriptor.h"
#include "morvelt/codec_ids.h"

#include <optional>

// Between the module's names for video codecs and the host's.

namespace Tollerwyn::Video {

/// A video codec as the module names it.
struct CodecIdentity {
    CodecType type = CodecType::Unknown;
    CodecId id = CodecId::Unknown;

    friend bool operator==(const CodecIdentity&, const CodecIdentity&) = default;
};

/// All zero for a type that the host has no id for.
VideoCodecDescriptor decodeVideoCodecDescriptor(CodecType type, CodecId id);

/// None for an unknown format id. DNx with an unknown compression id is known, but its type and id are Unknown. A
/// format without an id whose code is a tag of MPEG-4 Visual is MPEG-4 Visual.
std::optional<CodecIdentity> codecTypeFromHostFormat(const Uid& formatId, uint32_t code);

} // namespace Tollerwyn::Video
