/*
 * Converts one image into another by cutting the visible part into horizontal slices that can run
 * in parallel. The job picks a transfer for the pair of formats in prepare(), and each run() then
 * applies it to one slice of both images. Slices share nothing that they write but the failure
 * flag. convertFrame() wraps the whole sequence: prepare, lock both images, run, and read the
 * flag.
 */
#include "graphics/transfer/frame_transfer_job.h"

#include "core/source/common/frame_lock.h"

namespace Tollerwyn::Video {

using Graphics::MemPlaneList;
using Graphics::PlaneAccess;

namespace {

constexpr int32_t kSlices = 16;
constexpr int64_t kLeastPixelsForSlices = 256000;

MemPlaneList sliceOf(IVideoImage& image, int32_t start, int32_t rows, PlaneAccess access)
{
    const Rect aperture = apertureInPicture(image);
    const Rect slice{aperture.x, aperture.y + start, aperture.width, rows};
    MemPlaneList planes = Graphics::makeMemPlaneListRect(image, slice, access);
    // A rectangle ends on a whole block, but a slice that starts at the left edge can keep the pixels of a last part.
    if (aperture.x == 0)
        planes[0].width = Graphics::clipToPicture(slice, image.size()).width;
    return planes;
}

} // namespace

std::unique_ptr<FrameTransferJob> FrameTransferJob::create(Size sourceSize)
{
    return std::make_unique<FrameTransferJob>(sourceSize);
}

// A picture of 640 x 360 has 230400 pixels and stays whole, while one of 640 x 400 reaches 256000
// and is split. Widened to 64 bits before the product, which could overflow 32.
FrameTransferJob::FrameTransferJob(Size sourceSize)
    : sliceCount_(int64_t{sourceSize.width} * sourceSize.height < kLeastPixelsForSlices ? 1 : kSlices)
{}

Result FrameTransferJob::prepare(IVideoImage* source, IVideoImage* destination)
{
    source_ = source;
    destination_ = destination;
    failed_ = false;
    // The null is stored first, so a run() after this refusal fails instead of using the images of
    // an earlier call.
    if (!source || !destination)
        return Result::False;
    const std::pair formats(source->pixelFormat(), destination->pixelFormat());
    if (!transfer_ || formats != preparedFormats_) {
        transfer_ = MemPlaneTransfer::select(MemPlaneTransfer::paramsFor(*source, *destination));
        preparedFormats_ = formats;
    }
    return okIf(transfer_ != nullptr);
}

bool FrameTransferJob::run(uint32_t index)
{
    if (source_ && destination_ && transfer_) {
        // Slices start on even rows, so that none splits a row of 4:2:0 chroma.
        const int32_t height = apertureInPicture(*source_).height;
        // Rounded down to an even number, with the remainder left to the last slice: 1080 rows
        // give 67, then 66, so fifteen slices cover 990 rows and the last takes 90. With 20 rows
        // the slice height is 0; the first fifteen have nothing to do and count as done, and the
        // last takes all 20.
        const int32_t sliceHeight = height / sliceCount_ / 2 * 2;
        const int32_t start = sliceHeight * static_cast<int32_t>(index);
        const int32_t rows = static_cast<int32_t>(index) == sliceCount_ - 1 ? height - start : sliceHeight;
        if (rows == 0 || transfer_(sliceOf(*source_, start, rows, PlaneAccess::Read),
                                   sliceOf(*destination_, start, rows, PlaneAccess::Write)) == ResultCode::Ok)
            return true;
    }
    failed_ = true;
    return false;
}

Rect apertureInPicture(IVideoImage& image)
{
    return Graphics::clipToPicture(image.displayInfo().aperture, image.size());
}

bool convertFrame(IVideoImage& source, IVideoImage& destination, IParallelExecutor& executor)
{
    FrameTransferJob job(source.size());
    // Done before the locks, so that a pair of formats without a transfer is turned down without
    // locking anything.
    if (job.prepare(&source, &destination) != Result::Ok)
        return false;
    const FrameLock sourceLock(&source);
    if (!sourceLock)
        return false;
    const FrameLock destinationLock(&destination);
    if (!destinationLock)
        return false;
    runJob(job, &executor);
    return !job.hasFailed();
}

} // namespace Tollerwyn::Video
