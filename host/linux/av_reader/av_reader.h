#pragma once

#include "morvelt/iptr.h"
#include "morvelt/reader_plugin.h"

namespace Tollerwyn::Host {

/// A new instance of the host's class for Matroska, AVI and MXF files, which reads with libavformat.
IPtr<Video::IAVReaderPlugin> createAVReaderPlugin();

} // namespace Tollerwyn::Host
