#pragma once

#include "core/source/common/allocator_interfaces.h"
#include "core/source/common/media_sample.h"
#include "morvelt/iptr.h"

namespace Tollerwyn::Video {

/// A copy of a decoded frame that shares its timing, in memory of the allocator (or of the heap if that is null). It
/// frees the original for its decoder. Null on failure.
IPtr<IMediaSample> frameFromSample(IMediaSample* sample, IMemoryAllocator* allocator = nullptr);

} // namespace Tollerwyn::Video
