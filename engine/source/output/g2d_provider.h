#pragma once

#include "engine/source/output/graphics_provider.h"

#include <memory>

namespace Tollerwyn::Video {

/// The graphics provider that draws with the host's 2D graphics service. Any thread may call it.
std::unique_ptr<IGraphicsProvider> createG2DProvider();

} // namespace Tollerwyn::Video
