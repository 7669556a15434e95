#pragma once

#include "morvelt/decoder_plugin.h"
#include "morvelt/iptr.h"

namespace Tollerwyn::Host {

/// A new instance of the host's class for HEVC, DNxHD, DV and MPEG-2, which decodes with libavcodec.
IPtr<Video::IVideoDecoderPlugin> createVideoDecoderPlugin();

} // namespace Tollerwyn::Host
