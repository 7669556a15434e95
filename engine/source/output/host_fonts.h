#pragma once

#include "morvelt/host_graphics.h"

namespace Tollerwyn::Video {

/// The best installed font of that kind, or else the first; borrowed. Null if the host has no fonts.
IHostFont* findFont(IHostGraphics* graphics, bool monospaced);

} // namespace Tollerwyn::Video
