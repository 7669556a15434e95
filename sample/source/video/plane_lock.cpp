/*
 * Locks an image's planes for as long as an object lives, with unlock() or the destructor undoing
 * that once, and turns plane lists into the form that textures take.
 */
#include "sample/source/video/plane_lock.h"

#include <utility>

namespace Tollerwyn::Video {

PlaneLock::PlaneLock(IPlaneImage& image, Graphics::PlaneAccess access)
{
    const int32_t count = image.planeCount();
    // Such an image is never asked to lock, and result() stays InvalidArgument.
    if (count < 1 || count > kMostTexturePlanes)
        return;
    TexturePlane locked[kMostTexturePlanes];
    result_ = image.lockPlanes(locked, count, access == Graphics::PlaneAccess::Write);
    if (result_ != Result::Ok)
        return;
    // Set only after a successful lock, so that the destructor leaves a refused image alone.
    image_ = &image;
    planes_.count = static_cast<uint32_t>(count);
    for (uint32_t i = 0; i < planes_.count; ++i) {
        const TexturePlane& plane = locked[i];
        planes_[i] = {plane.data, static_cast<uint32_t>(plane.rowBytes), plane.bytesPerElement, plane.width,
                      plane.height};
    }
}

bool PlaneLock::unlock()
{
    // Clearing the pointer first makes a second call, such as the destructor's, do nothing and
    // return false.
    IPlaneImage* image = std::exchange(image_, nullptr);
    return image && image->unlockPlanes() == Result::Ok;
}

std::array<TexturePlane, 4> toTexturePlanes(const Graphics::MemPlaneList& list)
{
    std::array<TexturePlane, 4> planes;
    for (uint32_t i = 0; i < list.count; ++i)
        planes[i] = {i, list[i].bytesPerElement, list[i].rowBytes, list[i].data, list[i].width, list[i].height};
    return planes;
}

} // namespace Tollerwyn::Video
