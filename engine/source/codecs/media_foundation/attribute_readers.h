#pragma once

#include "core/source/common/mf_attr.h"
#include "platform/media_foundation.h"

// Reads from an attribute set what a Media Foundation media type needs. Each answer is empty if a key is missing or
// its value has no counterpart.
namespace Tollerwyn::Video {

/// From "VideoCodecFourCC".
std::optional<GUID> mfSubtypeFromCodecId(AttributeSetRef set);
/// From "VideoCodecID".
std::optional<GUID> mfSubtypeFromCodecType(AttributeSetRef set);
/// From "AudioFormat" and "AudioSampleFormat", which must both be there.
std::optional<GUID> mfAudioSubtypeFromFormat(AttributeSetRef set);

/// A fraction as a media type holds it.
struct MfRatio {
    uint32_t numerator = 0;
    uint32_t denominator = 1;
};

namespace MfAttr {

std::optional<MfRatio> getFrameRate(AttributeSetRef set);
/// Without its fraction; 0 for a value that is no rate.
std::optional<uint32_t> getAudioSampleRate(AttributeSetRef set);
inline constexpr MediaAttr::Getter<uint32_t> getAudioChannels{MediaKey::kAudioChannels};
inline constexpr MediaAttr::Getter<uint32_t> getAudioSampleSize{MediaKey::kAudioSampleSize};
bool getDisableHWAcceleration(AttributeSetRef set);

/// The profile_idc of an H.264 stream.
std::optional<uint32_t> getH264Profile(AttributeSetRef set);
/// -1, which leaves the level to the encoder, for an H.264 stream that names any.
std::optional<int32_t> getH264Level(AttributeSetRef set);
/// True unless the set names another entropy coding.
bool getCabacEnabled(AttributeSetRef set);

} // namespace MfAttr
} // namespace Tollerwyn::Video
