/*
 * Carries out the steps that the filters share: it finds the source image, asks prepare() for the
 * output's format and size, takes a frame from the pool, locks both images and calls draw(). A
 * refusal by prepare(), a failed lock or a failed draw ends as null.
 */
#include "graphics/filter/frame_filter.h"

#include "core/source/common/cpu_features.h"
#include "core/source/common/frame_lock.h"

namespace Tollerwyn::Video {

IMediaSample* FrameFilter::process(IMediaSample* frame)
{
    return guarded<IMediaSample*>(nullptr, [&] { return filter(frame).take(); });
}

IPtr<IMediaSample> FrameFilter::filter(IMediaSample* frame)
{
    const IPtr<IVideoImage> source = getSampleMemoryBuffer(frame);
    const std::optional<Output> output = source ? prepare(*source) : std::nullopt;
    if (!output)
        return nullptr;

    FrameRequest request({.pixelFormat = output->format,
                          .codedSize = output->size,
                          .displaySize = output->size,
                          .cleanAperture = Rect::of(output->size),
                          .colorCodes = source->colorCodes(),
                          .alignment = Graphics::getPlaneAlignment()});
    const IPtr<IMediaSample> result = allocator_->allocateDecodedFrame(adopt(frame->getTiming()).get(), &request);
    const IPtr<IVideoImage> destination = getSampleMemoryBuffer(result.get());
    // Both locks end when this function returns, so the caller gets a frame that is no longer
    // locked here.
    const FrameLock sourceLock(source);
    const FrameLock destinationLock(destination);
    return sourceLock && destinationLock && draw(*source, *destination) ? result : nullptr;
}

} // namespace Tollerwyn::Video
