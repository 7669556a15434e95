#pragma once

#include "core/source/common/mem_plane.h"
#include "morvelt/texture.h"

namespace Tollerwyn::Video {

inline constexpr int32_t kMostTexturePlanes = 3;

/// Keeps the planes of an image locked while it lives. It holds no reference, and is false if the lock was refused.
class PlaneLock {
public:
    PlaneLock(IPlaneImage& image, Graphics::PlaneAccess access);
    PlaneLock(const PlaneLock&) = delete;
    PlaneLock& operator=(const PlaneLock&) = delete;
    ~PlaneLock() { unlock(); }

    explicit operator bool() const { return image_ != nullptr; }
    /// What the image answered.
    Result result() const { return result_; }
    const Graphics::MemPlaneList& planes() const { return planes_; }

    /// For a caller that wants to know whether unlocking worked.
    bool unlock();

private:
    IPlaneImage* image_ = nullptr;
    Result result_ = Result::InvalidArgument;
    Graphics::MemPlaneList planes_;
};

/// The planes of a list in the form that textures take.
std::array<TexturePlane, 4> toTexturePlanes(const Graphics::MemPlaneList& list);

} // namespace Tollerwyn::Video
