#pragma once

#include "core/source/common/media_attr.h"
#include "platform/com.h"

/// Writes keys from the values of a Media Foundation media type. An unknown subtype writes nothing and answers False.
namespace Tollerwyn::Video::MfAttr {

std::optional<PixelFormat> mfSubtypeToPixelFormat(const GUID& subtype);
std::optional<CodecId> mfSubtypeToCodecId(const GUID& subtype);
std::optional<CodecType> mfSubtypeToCodecType(const GUID& subtype);

Result setVideoPixelFormat(AttributeSetRef set, const GUID& subtype);
Result setVideoCodecFourCC(AttributeSetRef set, const GUID& subtype);
Result setVideoCodecID(AttributeSetRef set, const GUID& subtype);
Result setAudioFormat(AttributeSetRef set, const GUID& subtype);
Result setAudioSampleRate(AttributeSetRef set, uint32_t samplesPerSecond);

using MediaAttr::setAudioChannels;
using MediaAttr::setAudioFrameFormat;
using MediaAttr::setAudioFrameSize;
using MediaAttr::setAudioSampleSize;

} // namespace Tollerwyn::Video::MfAttr
