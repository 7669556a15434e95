/*
 * Wraps one Direct3D 11 texture in one of two roles: a target that a compute shader writes through
 * views, or a staging copy that the processor reads through lockPlanes(). create() picks the flags
 * for the role, and GpuLayout works out how many texels a row of the picture takes. Locking and
 * unlocking go through the device's immediate context, and locked_ pairs each Map with one Unmap.
 */
#include "engine/source/output/gpu/gpu_image.h"

#include "core/source/common/pixel_format_table.h"

namespace Tollerwyn::Video {

using Platform::ComPtr;

namespace {

// Rounds up to whole blocks. With 6 pixels to a block, a width of 1280 gives (1280 + 5) / 6 = 214
// blocks; at 4 texels to a block that is a texture 856 texels wide.
uint32_t blocksAcross(const PixelLayout& pixels, int32_t width)
{
    return (static_cast<uint32_t>(width) + pixels.pixelsPerBlock - 1) / pixels.pixelsPerBlock;
}

} // namespace

uint32_t GpuLayout::texelsAcross(int32_t pictureWidth) const
{
    return blocksAcross(pixelLayout(row), pictureWidth) * texelsPerBlock;
}

IPtr<GpuImage> GpuImage::create(ID3D11Device& device, const GpuLayout& layout, Size size, Use use)
{
    // The second plane has half the width and half the height, which an odd size could not give
    // exactly.
    if (size.isEmpty() || size.width % 2 != 0 || size.height % 2 != 0)
        return nullptr;
    D3D11_TEXTURE2D_DESC description{.Width = layout.texelsAcross(size.width),
                                     .Height = static_cast<UINT>(size.height),
                                     .MipLevels = 1,
                                     .ArraySize = 1,
                                     .Format = layout.format,
                                     .SampleDesc = {.Count = 1}};
    // Direct3D does not let a staging texture be bound to a shader, hence two textures and a copy
    // between them.
    if (use == Use::ShaderOutput) {
        description.BindFlags = D3D11_BIND_UNORDERED_ACCESS;
    } else {
        description.Usage = D3D11_USAGE_STAGING;
        description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    }
    ComPtr<ID3D11Texture2D> texture;
    if (FAILED(device.CreateTexture2D(&description, nullptr, texture.put())))
        return nullptr;
    return makeObject<GpuImage>(std::move(texture), layout, size, use);
}

GpuImage::GpuImage(ComPtr<ID3D11Texture2D> texture, const GpuLayout& layout, Size size, Use use)
    : texture_(std::move(texture)), layout_(layout), size_(size), use_(use)
{
    texture_->GetDevice(device_.put());
    device_->GetImmediateContext(context_.put());
}

GpuImage::~GpuImage()
{
    unlockPlanes();
}

Result GpuImage::describe(TextureDesc* description)
{
    if (!description)
        return Result::InvalidArgument;
    *description = {.width = size_.width, .height = size_.height, .row = layout_.row};
    return Result::Ok;
}

int32_t GpuImage::planeCount()
{
    return pixelLayout(layout_.row).planeCount;
}

Result GpuImage::lockPlanes(TexturePlane* planes, int32_t count, bool write)
{
    if (write)
        return Result::NotImplemented;
    if (!planes || count != planeCount())
        return Result::InvalidArgument;
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // Without flags, Map waits until the device has finished the copy into this texture. Its error
    // code is kept as it is, so that a caller can recognise a lost device.
    if (const HRESULT result = context_->Map(texture_.get(), 0, D3D11_MAP_READ, 0, &mapped); FAILED(result))
        return static_cast<Result>(result);
    // Set before the pitch is checked, because unlockPlanes() unmaps only when this is true.
    locked_ = true;

    const PixelLayout& pixels = pixelLayout(layout_.row);
    const uint64_t pitch = mapped.RowPitch;
    if (pitch < blocksAcross(pixels, size_.width) * pixels.bytesPerBlock) {
        unlockPlanes();
        return Result::InvalidArgument;
    }
    auto* data = static_cast<uint8_t*>(mapped.pData);
    planes[0] = {0, pixels.elementBytes(0), pitch, data, size_.width, size_.height};
    // The second plane follows the rows of the first at the same pitch. For a height of 1080 and a
    // pitch of 2048 it starts 2,211,840 bytes in.
    if (count == 2)
        planes[1] = {1, pixels.elementBytes(1), pitch, data + size_.height * pitch, size_.width / 2, size_.height / 2};
    return Result::Ok;
}

Result GpuImage::unlockPlanes()
{
    // Clears the flag as it reads it, so a second unlock, or the destructor after a proper one,
    // does not unmap again.
    if (!std::exchange(locked_, false))
        return Result::Unexpected;
    context_->Unmap(texture_.get(), 0);
    return Result::Ok;
}

Result GpuImage::setColourCode(const TextureColorCode* code)
{
    if (!code)
        return Result::InvalidArgument;
    colourCode_ = *code;
    return Result::Ok;
}

Result GpuImage::getColourCode(TextureColorCode* code)
{
    if (!code)
        return Result::InvalidArgument;
    *code = colourCode_;
    return Result::Ok;
}

Result GpuImage::view(int32_t plane, bool unorderedAccess, void** view)
{
    if (use_ != Use::ShaderOutput)
        return Result::NotImplemented;
    if (plane < 0 || plane >= planeCount() || !view)
        return Result::InvalidArgument;
    auto& views = unorderedAccess ? unorderedViews_ : resourceViews_;
    // Creates the views of all planes on first use and keeps them for later calls. A failure
    // empties the list, so the next call starts again from plane 0. The caller gets a borrowed
    // pointer that lives as long as the image.
    for (auto next = static_cast<int32_t>(views.size()); next < planeCount(); ++next) {
        if (!views.emplace_back(createView(next, unorderedAccess))) {
            views.clear();
            return Result::OutOfMemory;
        }
    }
    *view = views[plane].get();
    return Result::Ok;
}

// The format of the view selects the plane of a two-plane texture: one component for luma, two for
// chroma. A refusal leaves the pointer null, which view() tests.
ComPtr<ID3D11View> GpuImage::createView(int32_t plane, bool unorderedAccess)
{
    if (unorderedAccess) {
        const D3D11_UNORDERED_ACCESS_VIEW_DESC description{layout_.planeFormats[plane], D3D11_UAV_DIMENSION_TEXTURE2D};
        ComPtr<ID3D11UnorderedAccessView> view;
        device_->CreateUnorderedAccessView(texture_.get(), &description, view.put());
        return view;
    }
    D3D11_SHADER_RESOURCE_VIEW_DESC description{layout_.planeFormats[plane], D3D11_SRV_DIMENSION_TEXTURE2D};
    description.Texture2D.MipLevels = 1;
    ComPtr<ID3D11ShaderResourceView> view;
    device_->CreateShaderResourceView(texture_.get(), &description, view.put());
    return view;
}

} // namespace Tollerwyn::Video
