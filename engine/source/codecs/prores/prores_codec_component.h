#pragma once

#include "engine/source/codecs/decoder/codec_stream_info.h"
#include "engine/source/codecs/decoder/decoder_components.h"

namespace Tollerwyn::Video {

/// The codec stage over an instance of the host's ProRes class. Null if the host has none, or it is not ready.
IPtr<IComponentObject> createProResCodecComponent(IUnknown* context, DecoderItem& item, const CodecStreamInfo& info,
                                                  IPtr<IImageAllocator> allocator);

} // namespace Tollerwyn::Video
