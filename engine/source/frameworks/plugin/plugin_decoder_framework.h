#pragma once

#include "engine/source/module/services/framework_factory.h"
#include "morvelt/iptr.h"

namespace Tollerwyn::Video {

/// Serves the video-decoder framework that decodes with the host's plug-ins.
IPtr<IFrameworkFactory> createPluginDecoderFrameworkFactory();

} // namespace Tollerwyn::Video
