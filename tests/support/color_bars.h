#pragma once

#include "core/source/common/media_sample.h"
#include "morvelt/geometry.h"
#include "morvelt/iptr.h"
#include "morvelt/pixel_format.h"

namespace Tollerwyn::Test {

/// A BT.709 frame whose pixels have not been written. An empty aperture means all of it.
IPtr<Video::IMediaSample> blankFrame(Video::PixelFormat format, Video::Size size, Video::Rect aperture = {});

/// The same with eight upright bars of 75 % colours across the aperture, and grey around it. For RGB, for packed
/// 8-bit 4:2:2, and for little-endian layouts of two or three planes.
IPtr<Video::IMediaSample> colorBars(Video::PixelFormat format, Video::Size size, Video::Rect aperture = {});

/// The largest error of a channel down the middles of the bars of a BGRA frame; 255 for any other, or none.
int distanceFromColorBars(Video::IMediaSample* frame);

} // namespace Tollerwyn::Test
