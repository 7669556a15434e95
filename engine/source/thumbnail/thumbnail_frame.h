#pragma once

#include "core/source/common/media_sample.h"
#include "morvelt/iptr.h"
#include "morvelt/thumbnail_factory.h"

namespace Tollerwyn::Video::Thumbnail {

/// A decoded frame as the host gets it from a thumbnail factory.
IPtr<IThumbnailFrame> createThumbnailFrame(IMediaSample& sample);

} // namespace Tollerwyn::Video::Thumbnail
