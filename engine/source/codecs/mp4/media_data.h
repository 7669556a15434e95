#pragma once

#include "core/source/common/memory_block_allocator.h"
#include "core/source/common/memory_buffers.h"
#include "platform/input_file.h"

namespace Tollerwyn::Video::Mp4 {

/// Reads a range that the sample tables name straight into a new buffer. Null, before anything is allocated, if the
/// range is empty or not in the file, or its size does not fit 32 bits.
inline IPtr<ILockableBuffer> readMediaData(const Platform::InputFile& file, uint64_t offset, uint64_t size,
                                           MemoryBlockAllocator& allocator)
{
    if (size == 0 || size > UINT32_MAX || !file.contains(offset, size))
        return nullptr;
    const IPtr<ILockableBuffer> buffer = allocator.allocateSampleBuffer(size);
    const LockedBufferView view(buffer.get());
    return view.data && file.read(offset, view.bytes()) ? buffer : nullptr;
}

} // namespace Tollerwyn::Video::Mp4
