/*
 * Supplies the two ways of ending a draw on a host surface. PassThrough lets the surface deliver
 * straight into the target; ShaderConversion draws into an intermediate image, borrows the
 * surface's device and has a shader write the target from it. In both, begin() must precede
 * finish(), and the target must come from the same object's makeOutput().
 */
#include "engine/source/output/gpu/surface_conversion.h"

#include "engine/source/output/gpu/ycbcr_shader.h"

namespace Tollerwyn::Video {

namespace {

/// Borrows a surface's device while it lives.
class NativeAccess {
public:
    // The order of the members matters here: device_ is set to null first, then
    // beginNativeAccess() fills it, then open_ is derived from result_.
    explicit NativeAccess(IHostSurface& surface)
        : surface_(surface), result_(surface.beginNativeAccess(&device_)), open_(result_ == Result::Ok)
    {}
    NativeAccess(const NativeAccess&) = delete;
    NativeAccess& operator=(const NativeAccess&) = delete;
    ~NativeAccess() { end(); }

    Result result() const { return result_; }
    ID3D11Device* device() const { return open_ ? static_cast<ID3D11Device*>(device_) : nullptr; }
    // Ends the access at most once and reports whether that succeeded. A later call, such as the
    // destructor's, answers false and does nothing.
    bool end() { return std::exchange(open_, false) && surface_.endNativeAccess() == Result::Ok; }

private:
    IHostSurface& surface_;
    void* device_ = nullptr;
    const Result result_;
    bool open_;
};

class PassThrough final : public ISurfaceConversion {
public:
    explicit PassThrough(IPtr<IHostSurface> surface) : surface_(std::move(surface)) {}

    // The surface keeps the picture itself until endDrawing() names the image that receives it.
    Result begin() override { return surface_->beginDrawing(nullptr); }
    Result finish(IPlaneImage& target) override { return surface_->endDrawing(&target); }
    IPtr<IPlaneImage> makeOutput(Size size) override { return adopt(surface_->createImage(&size, true)); }

private:
    const IPtr<IHostSurface> surface_;
};

class ShaderConversion final : public ISurfaceConversion {
public:
    ShaderConversion(IPtr<IHostSurface> surface, std::unique_ptr<YCbCrShader> shader, IPtr<IPlaneImage> intermediate)
        : surface_(std::move(surface)), shader_(std::move(shader)), intermediate_(std::move(intermediate))
    {}

    // Here the destination is named at the start, so finish() ends the drawing with null and finds
    // the picture in intermediate_.
    Result begin() override { return surface_->beginDrawing(intermediate_.get()); }
    IPtr<IPlaneImage> makeOutput(Size size) override { return shader_->getOutput(size); }

    Result finish(IPlaneImage& target) override
    {
        // The host has to finish its drawing before the device is borrowed, or the shader could
        // read an incomplete picture.
        if (const Result result = surface_->endDrawing(nullptr); result != Result::Ok)
            return result;
        const auto drawn = query<IGpuTexture>(intermediate_);
        if (!drawn || drawn->kind() != IGpuTexture::Kind::Direct3D11 || !drawn->texture())
            return Result::NoInterface;
        const NativeAccess access(*surface_);
        if (access.result() != Result::Ok)
            return access.result();
        ID3D11Device* device = access.device();
        if (!device)
            return Result::Unexpected;
        if (shader_->dispatch(*device, *static_cast<ID3D11Texture2D*>(drawn->texture()), target))
            return Result::Ok;
        // dispatch() says only that it failed. Asking the device tells a lost one, which the
        // converter must remember, from a failure of this frame alone.
        return FAILED(device->GetDeviceRemovedReason()) ? kDeviceRemoved : Result::False;
    }

private:
    const IPtr<IHostSurface> surface_;
    const std::unique_ptr<YCbCrShader> shader_;
    const IPtr<IPlaneImage> intermediate_;
};

} // namespace

std::unique_ptr<ISurfaceConversion> createPassThrough(IPtr<IHostSurface> surface)
{
    return std::make_unique<PassThrough>(std::move(surface));
}

std::unique_ptr<ISurfaceConversion> createShaderConversion(IPtr<IHostSurface> surface, PixelRow row, Size size,
                                                           ConversionOptions options)
{
    NativeAccess access(*surface);
    auto shader = access.device() ? YCbCrShader::create(*access.device(), row, size, options) : nullptr;
    // end() stands first so that it runs even without a shader. The surface has its device back
    // before it is asked for an image.
    if (!access.end() || !shader)
        return nullptr;
    IPtr<IPlaneImage> intermediate = adopt(surface->createImage(&size, false));
    if (!intermediate)
        return nullptr;
    return std::make_unique<ShaderConversion>(surface, std::move(shader), std::move(intermediate));
}

} // namespace Tollerwyn::Video
