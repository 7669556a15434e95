/*
 * Copies the pixels of a sample into a newly allocated frame, using a transfer between two equal
 * pixel formats, and gives the copy the timing of the sample. A step that fails ends in null.
 */
#include "graphics/transfer/frame_from_sample.h"

#include "core/source/common/allocated_image.h"
#include "core/source/common/frame_lock.h"
#include "core/source/common/image_frame.h"
#include "core/source/common/memory_allocator.h"
#include "core/source/common/pixel_format_table.h"
#include "graphics/transfer/parallel_transfer.h"

namespace Tollerwyn::Video {

using Graphics::PlaneAccess;

IPtr<IMediaSample> frameFromSample(IMediaSample* sample, IMemoryAllocator* allocator)
{
    const auto source = getSampleMemoryBuffer(sample);
    const auto timing = source ? adopt(sample->getTiming()) : nullptr;
    if (!timing)
        return nullptr;

    FrameRequest request(FrameRequest::fieldsOf(*source));
    // A plain allocator made here lives until the whole statement is done, so the raw pointer
    // holds for the length of the call.
    const auto target = allocateFrameForImage(&request, allocator ? allocator : createPlainAllocator().get());
    const PixelRow row = pixelFormatRowForCode(source->pixelFormat());
    const TransferFunction transfer = ParallelTransfer::select({row, kBt709Limited, row, kBt709Limited});

    const FrameLock sourceLock(source);
    const FrameLock targetLock(target);
    // Evaluated from left to right: the planes are listed, and the transfer called, after both
    // locks are known to hold.
    if (!transfer || !sourceLock || !targetLock ||
        transfer(makeMemPlaneList(*source, PlaneAccess::Read), makeMemPlaneList(*target, PlaneAccess::Write)) !=
            ResultCode::Ok)
        return nullptr;
    return makeImageFrameForSource(timing.get(), target.get());
}

} // namespace Tollerwyn::Video
