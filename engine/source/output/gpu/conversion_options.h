#pragma once

#include "morvelt/texture.h"

namespace Tollerwyn::Video {

/// The colours that a converter is to produce. The shaders look at the range and the matrix.
using ConversionOptions = TextureColorCode;

} // namespace Tollerwyn::Video
