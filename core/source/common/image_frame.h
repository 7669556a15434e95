#pragma once

#include "core/source/common/lockable_buffer.h"
#include "core/source/common/media_sample.h"
#include "core/source/common/video_image.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

/// The module's own sample: a timing with an image, with a buffer, or alone.
class ImageFrame : public Implements<IMediaSample> {
public:
    ImageFrame(ISampleTiming* timing, IVideoImage* image, ILockableBuffer* buffer)
        : timing_(timing), image_(image), buffer_(buffer)
    {}

    ISampleTiming* getTiming() override { return retained(timing_); }
    Result setTiming(ISampleTiming* timing) override;
    void* nativeSample() override { return nullptr; }
    IVideoImage* getImage() override { return retained(image_); }
    ILockableBuffer* getBuffer() override { return retained(buffer_); }

private:
    IPtr<ISampleTiming> timing_;
    IPtr<IVideoImage> image_;
    IPtr<ILockableBuffer> buffer_;
};

/// A compressed sample.
IPtr<IMediaSample> makeImageFrame(ISampleTiming* timing, ILockableBuffer* buffer);
/// A decoded frame.
IPtr<IMediaSample> makeImageFrameForSource(ISampleTiming* timing, IVideoImage* image);

/// A frame that shows a region of another, without a copy. A region that is not inside the image means all of it, and
/// an empty display size the image's size. A frame whose image already knows how it is shown comes back unchanged, as
/// all of the module's own do.
IPtr<IMediaSample> createCroppedImage(IMediaSample* frame, const Rect& region, Size displaySize, ColorCodes colorCodes);

} // namespace Tollerwyn::Video
