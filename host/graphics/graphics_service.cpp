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
    return makeSurface(*size, row, census_).take();
}

Result GraphicsService::supports(PixelRow row, SurfaceUsage usage)
{
    return okIf(surfacesSupport(road_, row, usage));
}

} // namespace Tollerwyn::Host
