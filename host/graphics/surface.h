#pragma once

#include "host/graphics/texture.h"

namespace Tollerwyn::Host {

/// How pictures that are drawn off screen get into a video layout.
enum class SurfaceRoad {
    /// Whichever is quicker here. Shaders that run on the processor only serve the layouts that need them.
    Fastest,
    /// The module gets BGRA and converts it on the processor, which it cannot for the deep layouts.
    PassThrough,
    /// The module's compute shaders run on our device. Where they do not compile, this is PassThrough.
    Shaders,
};

bool surfacesSupport(SurfaceRoad road, PixelRow row, SurfaceUsage usage);

/// A canvas off screen. Each gets a device of its own when first asked for it, so that outputs never wait for each
/// other, and a lost device goes with its surface.
IPtr<IHostSurface> makeSurface(Size size, PixelRow row, TextureCensus census);

} // namespace Tollerwyn::Host
