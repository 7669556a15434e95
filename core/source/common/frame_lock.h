#pragma once

#include "core/source/common/media_sample.h"
#include "core/source/common/video_image.h"
#include "morvelt/iptr.h"

namespace Tollerwyn::Video {

/// Keeps an image locked while it lives. It holds no reference, and is false for a null image or a refused lock.
class FrameLock {
public:
    explicit FrameLock(IImageSource* image) : image_(image && image->lock() == Result::Ok ? image : nullptr) {}
    explicit FrameLock(const IPtr<IVideoImage>& image) : FrameLock(image.get()) {}
    explicit FrameLock(IPtr<IVideoImage>&&) = delete;
    FrameLock(const FrameLock&) = delete;
    FrameLock& operator=(const FrameLock&) = delete;
    ~FrameLock()
    {
        if (image_)
            image_->unlock();
    }

    explicit operator bool() const { return image_ != nullptr; }

private:
    IImageSource* image_;
};

/// The pixels of a decoded sample; null for a null sample and for one without.
inline IPtr<IVideoImage> getSampleMemoryBuffer(IMediaSample* sample)
{
    return sample ? query<IVideoImage>(adopt(sample->getImage())) : nullptr;
}

} // namespace Tollerwyn::Video
