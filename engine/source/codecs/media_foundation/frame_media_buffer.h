#pragma once

#include "core/source/common/allocator_interfaces.h"
#include "platform/media_foundation.h"

namespace Tollerwyn::Video {

/// A Media Foundation buffer over one of the allocator's blocks, which may be larger than asked for. It takes one lock
/// at a time, and any thread may release it. Its length starts at 0 or at the block's size. Null without a block.
Platform::ComPtr<IMFMediaBuffer> createFrameMediaBuffer(IMemoryAllocator* allocator, uint64_t size, uint32_t alignment,
                                                        bool startEmpty);

} // namespace Tollerwyn::Video
