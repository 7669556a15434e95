#pragma once

#include "morvelt/host_graphics.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Tollerwyn::Host {

/// The bytes of a PNG file of a picture of 8-bit red, green and blue, row after row. It is made for speed rather than
/// for the smallest file: a still or a strip must not wait on its compression. Empty if it cannot be made.
std::vector<uint8_t> encodePng(std::span<const uint8_t> rgb, Video::Size size);

} // namespace Tollerwyn::Host
