/*
 * Gives the render control a texture to draw into and lets the test look at the pixels afterwards.
 * A lock keeps the whole target alive until its unlock.
 */
#pragma once

#include "host/graphics/texture.h"
#include "morvelt/export_source.h"

namespace Tollerwyn::Test {

/// A picture for the player's render control to render into.
class RenderTarget final : public Implements<Video::ITextureSample> {
public:
    explicit RenderTarget(Video::Size size)
        : texture_(makeObject<Host::Texture>(Video::TextureDesc{size.width, size.height}, nullptr))
    {}

    Video::ExportVideoDescription description() const
    {
        return {.size = picture().size(), .row = Video::PixelRow::Bgra};
    }
    const Host::Bitmap& picture() const { return texture_->bitmap(); }

    // Adds a reference to the target, not to the texture that it answers. Each lock therefore
    // needs one unlockTexture(), which gives that reference back; without it the target is never
    // freed.
    Video::IPlaneImage* lockTexture() override { return retained(this)->texture_.get(); }
    void unlockTexture() override { release(); }
    bool getDisplaySize(Video::Size*) override { return false; }
    bool getPresentationTime(int64_t*) override { return false; }
    bool getDecodeTime(int64_t*) override { return false; }
    bool getDuration(int64_t*) override { return false; }
    bool getKeyFrame(bool*) override { return false; }
    void getTextureSize(Video::Size* size) override { *size = picture().size(); }
    // Leaves the caller's rectangle as it was, as getColourDescription() does with the codes.
    void getRegion(Video::Rect*) override {}
    void getColourDescription(Video::ColorCodes*) override {}

private:
    const IPtr<Host::Texture> texture_;
};

} // namespace Tollerwyn::Test
