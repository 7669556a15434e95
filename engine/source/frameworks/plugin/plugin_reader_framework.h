#pragma once

#include "engine/source/module/services/framework_factory.h"
#include "morvelt/iptr.h"

namespace Tollerwyn::Video {

/// Serves the reader framework that opens files with the host's plug-ins.
IPtr<IFrameworkFactory> createPluginReaderFrameworkFactory();

} // namespace Tollerwyn::Video
