#pragma once

#include "morvelt/iptr.h"
#include "morvelt/plugin_factory.h"

namespace Tollerwyn::Video {

/// An instance of the class "VideoExportHandler". It keeps nothing: each service and each export stands alone.
IPtr<IHostedComponent> createVideoExportHandler();

} // namespace Tollerwyn::Video
