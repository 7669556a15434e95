#pragma once

#include "morvelt/iptr.h"
#include "morvelt/thumbnail_factory.h"

namespace Tollerwyn::Video::Thumbnail {

/// An instance of the class "Video".
IPtr<IThumbnailFactory> createThumbnailFactory();

} // namespace Tollerwyn::Video::Thumbnail
