#pragma once

#include "morvelt/iptr.h"
#include "morvelt/prores_codec.h"

namespace Tollerwyn::Host {

/// A new instance of the host's ProRes class, which decodes with libavcodec.
IPtr<Video::IHostProResCodec> createProResCodec();

} // namespace Tollerwyn::Host
