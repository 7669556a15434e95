#pragma once

#include "engine/source/output/video_frame_renderer.h"

namespace Tollerwyn::Video {

inline constexpr Argb kBackgroundColour = 0xFF000000;

/// Where a picture of that display size goes: as large as fits, centred, in whole units. Bars thinner than one unit
/// together are not worth having.
RectF fitPicture(Size picture, SizeF area);

/// Draws the video frame that a context names from the linked stream, or the last one again if that cannot be had. One
/// thread at a time may use it. The listener is borrowed, and may be null.
IPtr<IDrawHandler> createFrameHandler(std::shared_ptr<TextureStreamLink> stream, IFrameSizeListener* sizeListener);

} // namespace Tollerwyn::Video
