#pragma once

#include "engine/source/module/services/framework_factory.h"
#include "morvelt/iptr.h"

namespace Tollerwyn::Video {

/// Serves the video-decoder framework for ProRes, whose codec the host supplies.
IPtr<IFrameworkFactory> createProResFrameworkFactory();

} // namespace Tollerwyn::Video
