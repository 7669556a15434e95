#pragma once

#include "morvelt/implements.h"
#include "morvelt/texture.h"
#include "platform/direct3d.h"

#include <vector>

namespace Tollerwyn::Video {

/// How Direct3D stores a row of the pixel-format table.
struct GpuLayout {
    PixelRow row;
    DXGI_FORMAT format;
    /// Of the planes' views; the second is unknown in a layout of one plane.
    DXGI_FORMAT planeFormats[2];
    /// The texels that a block of pixels takes.
    uint32_t texelsPerBlock = 1;

    /// The width of the texture for a picture. Rows end in a whole block.
    uint32_t texelsAcross(int32_t pictureWidth) const;
};

/// A Direct3D 11 texture that holds a YCbCr picture. It belongs to the thread that uses the device's context.
class GpuImage final : public Implements<IPlaneImage, IGpuTexture> {
public:
    enum class Use { ShaderOutput, ReadBack };

    /// Null for an odd width or height, and if the device refuses.
    static IPtr<GpuImage> create(ID3D11Device& device, const GpuLayout& layout, Size size, Use use);
    GpuImage(Platform::ComPtr<ID3D11Texture2D> texture, const GpuLayout& layout, Size size, Use use);
    ~GpuImage() override;

    Result map(uint8_t**, uint64_t*, uint32_t, uint32_t) override { return Result::NotImplemented; }
    Result unmap(uint32_t, uint32_t) override { return Result::NotImplemented; }
    Result describe(TextureDesc* description) override;
    int32_t planeCount() override;
    /// Only for reading; it waits for the device, and passes its errors on.
    Result lockPlanes(TexturePlane* planes, int32_t count, bool write) override;
    Result unlockPlanes() override;
    Result uploadPlanes(const TexturePlane*, int32_t, const Rect*) override { return Result::NotImplemented; }
    Result setColourCode(const TextureColorCode* code) override;
    Result getColourCode(TextureColorCode* code) override;

    Kind kind() override { return Kind::Direct3D11; }
    void* texture() override { return texture_.get(); }
    int32_t gpuPlaneCount() override { return planeCount(); }
    Result view(int32_t plane, bool unorderedAccess, void** view) override;

private:
    Platform::ComPtr<ID3D11View> createView(int32_t plane, bool unorderedAccess);

    const Platform::ComPtr<ID3D11Texture2D> texture_;
    Platform::ComPtr<ID3D11Device> device_;
    Platform::ComPtr<ID3D11DeviceContext> context_;
    const GpuLayout layout_;
    const Size size_;
    const Use use_;
    std::vector<Platform::ComPtr<ID3D11View>> resourceViews_;
    std::vector<Platform::ComPtr<ID3D11View>> unorderedViews_;
    TextureColorCode colourCode_{.reserved = 1};
    bool locked_ = false;
};

} // namespace Tollerwyn::Video
