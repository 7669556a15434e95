#pragma once

#include "engine/source/module/services/framework_factory.h"
#include "morvelt/iptr.h"

namespace Tollerwyn::Video {

/// Serves the video-decoder framework for Motion-JPEG and Photo-JPEG.
IPtr<IFrameworkFactory> createTurboJpegFrameworkFactory();

} // namespace Tollerwyn::Video
