#include "host/graphics/surface.h"

#include "host/graphics/canvas.h"
#include "platform/compute_program.h"

#include <algorithm>
#include <utility>

namespace Tollerwyn::Host {

using Platform::ComPtr;

namespace {

ComPtr<ID3D11Device> createDevice()
{
    constexpr D3D_FEATURE_LEVEL kLevelOfShaderModel5 = D3D_FEATURE_LEVEL_11_0;
    ComPtr<ID3D11Device> device;
    if (Platform::canCompileComputeShaders())
        D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                          &kLevelOfShaderModel5, 1, D3D11_SDK_VERSION, device.put(), nullptr, nullptr);
    return device;
}

/// The rows whose textures a shader can write on this machine.
std::vector<PixelRow> findShaderOutputs()
{
    constexpr std::pair<PixelRow, DXGI_FORMAT> kFormats[] = {{PixelRow::Yuy2, DXGI_FORMAT_R8G8B8A8_UNORM},
                                                             {PixelRow::Uyvy, DXGI_FORMAT_R8G8B8A8_UNORM},
                                                             {PixelRow::Nv12, DXGI_FORMAT_NV12},
                                                             {PixelRow::V210, DXGI_FORMAT_R10G10B10A2_UNORM},
                                                             {PixelRow::V216, DXGI_FORMAT_R16G16B16A16_UNORM},
                                                             {PixelRow::P016, DXGI_FORMAT_P010}};
    const ComPtr<ID3D11Device> device = createDevice();
    std::vector<PixelRow> rows;
    for (const auto& [row, format] : kFormats) {
        UINT support = 0;
        if (device && SUCCEEDED(device->CheckFormatSupport(format, &support)) &&
            (support & D3D11_FORMAT_SUPPORT_TYPED_UNORDERED_ACCESS_VIEW))
            rows.push_back(row);
    }
    return rows;
}

/// What the module's shader reads. A canvas has 8 bits, so this has too, also on a deep surface: the shader gets the
/// same numbers from half the bytes.
class DeviceImage final : public Implements<IPlaneImage, IGpuTexture> {
public:
    static IPtr<DeviceImage> create(ID3D11Device& device, Size size)
    {
        const D3D11_TEXTURE2D_DESC description{.Width = static_cast<UINT>(size.width),
                                               .Height = static_cast<UINT>(size.height),
                                               .MipLevels = 1,
                                               .ArraySize = 1,
                                               .Format = DXGI_FORMAT_B8G8R8A8_UNORM,
                                               .SampleDesc = {.Count = 1},
                                               .BindFlags = D3D11_BIND_SHADER_RESOURCE};
        auto image = makeObject<DeviceImage>();
        image->size_ = size;
        return SUCCEEDED(device.CreateTexture2D(&description, nullptr, image->texture_.put())) ? image : nullptr;
    }

    Result describe(TextureDesc* description) override
    {
        return Texture::describeFor(size_, PixelRow::Bgra, description);
    }
    int32_t planeCount() override { return 1; }
    Kind kind() override { return Kind::Direct3D11; }
    void* texture() override { return texture_.get(); }
    int32_t gpuPlaneCount() override { return 1; }

    Result map(uint8_t**, uint64_t*, uint32_t, uint32_t) override { return Result::NotImplemented; }
    Result unmap(uint32_t, uint32_t) override { return Result::NotImplemented; }
    Result lockPlanes(TexturePlane*, int32_t, bool) override { return Result::NotImplemented; }
    Result unlockPlanes() override { return Result::NotImplemented; }
    Result uploadPlanes(const TexturePlane*, int32_t, const Rect*) override { return Result::NotImplemented; }
    Result setColourCode(const TextureColorCode*) override { return Result::NotImplemented; }
    Result getColourCode(TextureColorCode*) override { return Result::NotImplemented; }
    Result view(int32_t, bool, void**) override { return Result::NotImplemented; }

private:
    Size size_;
    ComPtr<ID3D11Texture2D> texture_;
};

class Surface final : public Implements<IHostSurface> {
public:
    Surface(Size size, PixelRow row, TextureCensus census)
        : size_(size), row_(row), canvas_(makeObject<Canvas>(std::move(census)))
    {}

    IHostDrawTarget* getDrawTarget() override { return canvas_.get(); }

    Result beginDrawing(IPlaneImage* image) override
    {
        deviceImage_ = query<IGpuTexture>(image);
        TextureDesc description;
        if (image &&
            (!deviceImage_ || !device_ || image->describe(&description) != Result::Ok || description.size() != size_))
            return Result::InvalidArgument;
        return guarded(Result::OutOfMemory, [&] {
            canvas_->begin(size_);
            return Result::Ok;
        });
    }

    Result endDrawing(IPlaneImage* target) override
    {
        if (const IPtr<IGpuTexture> image = std::exchange(deviceImage_, nullptr))
            return upload(*image);
        if (!target)
            return Result::Ok;
        const IPtr<Texture> texture = query<Texture>(target);
        if (!texture || texture->bitmap().size() != size_)
            return Result::InvalidArgument;
        // The canvas gets an older picture back, which does no harm: the module draws each one whole. Beyond 4K the
        // older picture is let go instead, since between drawings, as while an export's encoder finishes, a second
        // picture of that size is a lot of memory for the little time that keeping it saves.
        constexpr int64_t kMostPixelsKeptTwice = int64_t{4096} * 2160;
        std::swap(texture->bitmap(), canvas_->bitmap());
        if (int64_t{size_.width} * size_.height > kMostPixelsKeptTwice)
            canvas_->bitmap() = Bitmap();
        return Result::Ok;
    }

    IPlaneImage* createImage(const Size* size, bool readable) override
    {
        if (!readable)
            return device() ? DeviceImage::create(*device(), *size).take() : nullptr;
        TextureDesc description;
        IPlaneImage* image = nullptr;
        if (row_ == PixelRow::Bgra && Texture::describeFor(*size, row_, &description) == Result::Ok)
            canvas_->createTexture(&description, &image);
        return image;
    }

    Result beginNativeAccess(void** native) override
    {
        *native = device();
        return *native ? Result::Ok : Result::NotImplemented;
    }

    Result endNativeAccess() override { return Result::Ok; }

private:
    ID3D11Device* device()
    {
        if (!device_)
            device_ = createDevice();
        return device_.get();
    }

    Result upload(IGpuTexture& image)
    {
        ComPtr<ID3D11DeviceContext> context;
        device_->GetImmediateContext(context.put());
        const Bitmap& picture = canvas_->bitmap();
        context->UpdateSubresource(static_cast<ID3D11Texture2D*>(image.texture()), 0, nullptr, picture.row(0),
                                   picture.rowBytes(), 0);
        return FAILED(device_->GetDeviceRemovedReason()) ? kDeviceRemoved : Result::Ok;
    }

    const Size size_;
    const PixelRow row_;
    const IPtr<Canvas> canvas_;
    ComPtr<ID3D11Device> device_;
    IPtr<IGpuTexture> deviceImage_; ///< Where the open drawing goes, if not to the surface itself.
};

} // namespace

bool surfacesSupport(SurfaceRoad road, PixelRow row, SurfaceUsage usage)
{
    if (row == PixelRow::Bgra)
        return usage != SurfaceUsage::ShaderOutput;
    if (road == SurfaceRoad::PassThrough)
        return false;
    static const std::vector<PixelRow> shaderOutputs = findShaderOutputs();
    if (usage != SurfaceUsage::ShaderOutput)
        return row == PixelRow::Rgba16 && !shaderOutputs.empty();
    const bool moduleIsQuicker = Platform::computeShadersRunOnProcessor() &&
                                 (row == PixelRow::Yuy2 || row == PixelRow::Uyvy || row == PixelRow::Nv12);
    return std::ranges::count(shaderOutputs, row) && !(road == SurfaceRoad::Fastest && moduleIsQuicker);
}

IPtr<IHostSurface> makeSurface(Size size, PixelRow row, TextureCensus census)
{
    return makeObject<Surface>(size, row, std::move(census));
}

} // namespace Tollerwyn::Host
