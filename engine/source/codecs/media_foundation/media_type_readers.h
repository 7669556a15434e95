#pragma once

#include "morvelt/geometry.h"
#include "morvelt/pixel_format.h"
#include "platform/media_foundation.h"

#include <optional>

// Reads a Media Foundation media type. Each answer is empty if the type lacks the key.
namespace Tollerwyn::Video {

std::optional<GUID> readOutputSubtype(IMFMediaType& type);
std::optional<Size> readFrameSize(IMFMediaType& type);
std::optional<Size> readGeometricApertureSize(IMFMediaType& type);
std::optional<Rect> readMinimumDisplayAperture(IMFMediaType& type);
ColorCodes readColorCodes(IMFMediaType& type);
/// The codes that the type states, and those of `unstated` where it says nothing or "unknown".
ColorCodes readStatedColorCodes(IMFMediaType& type, ColorCodes unstated);

} // namespace Tollerwyn::Video
