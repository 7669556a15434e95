#include "host/graphics/graphics_service.h"

#include "host/graphics/canvas.h"
#include "host/graphics/fonts.h"

#include <utility>

namespace Tollerwyn::Host {

namespace {

/// Draws a window's pictures on a canvas, and hands each to the sink of the window's parent.
class WindowDevice final : public Implements<IHostWindowDevice, IHostDeviceCapabilities> {
public:
    WindowDevice(HWND window, PresentSink* sink, TextureCensus census)
        : window_(window), sink_(sink), canvas_(makeObject<Canvas>(std::move(census)))
    {
        WindowDevice::resize();
    }

    Result resize() override
    {
        RECT client{};
        if (!GetClientRect(window_, &client))
            return Result::Failed;
        size_ = {client.right, client.bottom};
        return Result::Ok;
    }

    HostDeviceFrame* beginFrame() override
    {
        return guarded<HostDeviceFrame*>(nullptr, [&] {
            canvas_->begin(size_);
            return size_.isEmpty() ? nullptr : &frame_;
        });
    }

    Result presentFrame(HostDeviceFrame*) override
    {
        return guarded(Result::Failed, [&] {
            if (sink_)
                sink_->present(window_, canvas_->bitmap(), canvas_->frameTime());
            return Result::Ok;
        });
    }

    void releaseFrame(HostDeviceFrame*) override {}

    Result createTexture(const TextureDesc* description, IPlaneImage** texture) override
    {
        return canvas_->createTexture(description, texture);
    }

    Result describeTexture(int32_t width, int32_t height, PixelRow row, uint32_t flags,
                           TextureDesc* description) override
    {
        return canvas_->describeTexture(width, height, row, flags, description);
    }

private:
    HWND window_;
    PresentSink* sink_;
    Size size_;
    IPtr<Canvas> canvas_;
    HostDeviceFrame frame_{canvas_.get()};
};

/// A surface without a device: it hands its pictures over as they are, and the module converts them.
class PassThroughSurface final : public Implements<IHostSurface> {
public:
    PassThroughSurface(Size size, TextureCensus census) : size_(size), canvas_(makeObject<Canvas>(std::move(census))) {}

    IHostDrawTarget* getDrawTarget() override { return canvas_.get(); }

    Result beginDrawing(IPlaneImage* image) override
    {
        return guarded(Result::OutOfMemory, [&] {
            canvas_->begin(size_);
            return image ? Result::NotImplemented : Result::Ok;
        });
    }

    Result endDrawing(IPlaneImage* target) override
    {
        if (!target)
            return Result::Ok;
        const IPtr<Texture> texture = query<Texture>(target);
        if (!texture || texture->bitmap().size() != size_)
            return Result::InvalidArgument;
        // The canvas gets an older picture back, which does no harm: the module draws each one whole.
        std::swap(texture->bitmap(), canvas_->bitmap());
        return Result::Ok;
    }

    IPlaneImage* createImage(const Size* size, bool readable) override
    {
        TextureDesc description;
        IPlaneImage* image = nullptr;
        if (readable && Texture::describeFor(*size, PixelRow::Bgra, &description) == Result::Ok)
            canvas_->createTexture(&description, &image);
        return image;
    }

    Result beginNativeAccess(void**) override { return Result::NotImplemented; }
    Result endNativeAccess() override { return Result::NotImplemented; }

private:
    Size size_;
    IPtr<Canvas> canvas_;
};

} // namespace

void GraphicsService::setPresentSink(HWND parent, PresentSink* sink)
{
    const std::lock_guard lock(mutex_);
    if (sink)
        sinks_[parent] = sink;
    else
        sinks_.erase(parent);
}

IHostFontCollection* GraphicsService::getFonts()
{
    const std::lock_guard lock(mutex_);
    if (!fonts_)
        fonts_ = createFontCollection(loadSystemFonts());
    return fonts_.get();
}

IHostWindowDevice* GraphicsService::createWindowDevice(void* window)
{
    const auto child = static_cast<HWND>(window);
    const std::lock_guard lock(mutex_);
    const auto sink = sinks_.find(GetParent(child));
    return makeObject<WindowDevice>(child, sink == sinks_.end() ? nullptr : sink->second, census_).take();
}

IHostSurface* GraphicsService::createSurface(const Size* size, PixelRow row, bool)
{
    if (size->isEmpty() || supports(row, SurfaceUsage::Render) != Result::Ok)
        return nullptr;
    return makeObject<PassThroughSurface>(*size, census_).take();
}

Result GraphicsService::supports(PixelRow row, SurfaceUsage usage)
{
    return okIf(row == PixelRow::Bgra && usage != SurfaceUsage::ShaderOutput);
}

} // namespace Tollerwyn::Host
