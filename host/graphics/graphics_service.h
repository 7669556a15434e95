#pragma once

#include "host/graphics/surface.h"
#include "platform/window.h"

#include <map>
#include <mutex>
#include <optional>

namespace Tollerwyn::Host {

/// Receives what the module presents in a child of one window, on the presenting thread.
struct PresentSink {
    /// `frameTime` is the presentation time of the video frame in the picture, if there is one.
    virtual void present(HWND child, const Bitmap& picture, std::optional<int64_t> frameTime) = 0;

protected:
    ~PresentSink() = default;
};

/// The host's graphics service. It draws in software.
class GraphicsService final : public Implements<IHostGraphics, IHostWindowGraphics, IHostSurfaceFactory> {
public:
    /// Set it before a view is attached to the window, and to null after the view has left.
    void setPresentSink(HWND parent, PresentSink* sink);
    /// Counts for the converters that the module makes from now on.
    void setSurfaceRoad(SurfaceRoad road) { road_ = road; }
    long liveTextures() const { return census_.use_count() - 1; }

    IHostFontCollection* getFonts() override;
    IHostWindowDevice* createWindowDevice(void* window) override;
    IHostSurface* createSurface(const Size* size, PixelRow row, bool offScreen) override;
    Result supports(PixelRow row, SurfaceUsage usage) override;

private:
    TextureCensus census_ = std::make_shared<char>();
    std::atomic<SurfaceRoad> road_ = SurfaceRoad::Fastest;
    std::mutex mutex_;
    std::map<HWND, PresentSink*> sinks_;
    IPtr<IHostFontCollection> fonts_;
};

} // namespace Tollerwyn::Host
