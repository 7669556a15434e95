#pragma once

#include "core/source/common/lockable_buffer.h"
#include "morvelt/media_attributes.h"
#include "morvelt/plugin_formats.h"

// Between the two shapes of a sample's bytes: the host's buffer list and the module's single block. An object that has
// both shapes comes back itself, and null gives null.

namespace Tollerwyn::Video {

/// Never copies.
IPtr<IBufferList> asBufferList(ILockableBuffer* block);
/// Copies only a list of several buffers, and that once.
IPtr<ILockableBuffer> asContiguousBlock(IBufferList* list);

/// A copy of the list's bytes; null unless it has exactly one buffer, which is not empty.
IPtr<IDataBlob> blobFromBuffers(IBufferList& list);

} // namespace Tollerwyn::Video
