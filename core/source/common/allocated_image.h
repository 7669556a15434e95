#pragma once

#include "core/source/common/frame_request.h"

namespace Tollerwyn::Video {

/// An image with its planes one after the other in one block of the allocator, not cleared. Null if an argument is,
/// for an empty size, for 4 GiB or more, and if the allocator gives nothing.
IPtr<IVideoImage> allocateFrameForImage(IFrameRequest* request, IMemoryAllocator* allocator);

} // namespace Tollerwyn::Video
