#pragma once

#include "core/source/common/video_image.h"
#include "morvelt/implements.h"
#include "morvelt/texture.h"

namespace Tollerwyn::Video {

/// A frame's own memory, dressed as a texture.
class ImageTexture final : public Implements<IPlaneImage> {
public:
    /// If the image cannot be locked, the texture answers False to everything that needs it.
    static IPtr<IPlaneImage> create(IPtr<IVideoImage> image);
    explicit ImageTexture(IPtr<IVideoImage> image);

    Result map(uint8_t** data, uint64_t* size, uint32_t level, uint32_t flags) override;
    Result unmap(uint32_t, uint32_t) override { return unlockPlanes(); }
    Result describe(TextureDesc* description) override;
    int32_t planeCount() override { return planeCount_; }
    Result lockPlanes(TexturePlane* planes, int32_t count, bool write) override;
    Result unlockPlanes() override;
    Result uploadPlanes(const TexturePlane*, int32_t, const Rect*) override { return Result::NotImplemented; }
    Result setColourCode(const TextureColorCode*) override { return Result::NotImplemented; }
    Result getColourCode(TextureColorCode* code) override;

private:
    IPtr<IVideoImage> image_;
    TextureDesc description_;
    int32_t planeCount_ = 0;
    bool locked_ = false;
};

} // namespace Tollerwyn::Video
