#pragma once

#include "core/source/common/attribute_set.h"
#include "engine/source/frameworks/audio_decoder.h"

namespace Tollerwyn::Video {

/// Decodes through the first transform that Media Foundation offers for the input. Rate and channels stay as they are;
/// `output` only chooses how samples are represented. Null if no transform does that. One thread drives the decoder.
IPtr<IAudioDecoder> createMediaFoundationAudioDecoder(AttributeSetRef input, AttributeSetRef output);

} // namespace Tollerwyn::Video
