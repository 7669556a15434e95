#pragma once

#include "core/source/common/video_image.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

/// An image with the pixels of another. The derived class says how they are shown.
class ForwardingImage : public Implements<IVideoImage> {
public:
    explicit ForwardingImage(IPtr<IImageSource> source) : source_(std::move(source)) {}

    Result lock() override { return source_->lock(); }
    Result unlock() override { return source_->unlock(); }
    Size size() override { return source_->size(); }
    PixelFormat pixelFormat() override { return source_->pixelFormat(); }
    uint32_t planeCount() override { return source_->planeCount(); }
    MemoryBlock readPlane(uint32_t plane) override { return source_->readPlane(plane); }
    MemoryBlock writePlane(uint32_t plane) override { return source_->writePlane(plane); }
    uint32_t rowBytes(uint32_t plane) override { return source_->rowBytes(plane); }

protected:
    /// For values from a file or a host: an aperture that is not inside the image means all of it, and an empty display
    /// size the image's size.
    DisplayInfo orWholeImage(const Rect& aperture, Size displaySize)
    {
        return {aperture.isInside(size()) ? aperture : Rect::of(size()), displaySize.isEmpty() ? size() : displaySize};
    }

private:
    IPtr<IImageSource> source_;
};

} // namespace Tollerwyn::Video
