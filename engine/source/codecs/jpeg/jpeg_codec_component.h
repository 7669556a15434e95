#pragma once

#include "engine/source/codecs/decoder/codec_stream_info.h"
#include "engine/source/codecs/decoder/decoder_components.h"

namespace Tollerwyn::Video {

/// The codec stage for JPEG pictures and two-field Motion-JPEG frames. Null for a tiny coded size, and if the context
/// has no parallel executor.
IPtr<IComponentObject> createJpegCodecComponent(IUnknown* context, DecoderItem& item, const CodecStreamInfo& info);

} // namespace Tollerwyn::Video
