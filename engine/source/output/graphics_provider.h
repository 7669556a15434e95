#pragma once

#include "engine/source/module/services/host_access.h"
#include "engine/source/output/output_interfaces.h"
#include "morvelt/host_graphics.h"

namespace Tollerwyn::Video {

struct IFrameSizeListener;

/// What a window's drawing surface is made from. All borrowed.
struct DrawingSurfaceRequest {
    IFrameProvider* frameProvider = nullptr;
    IPlaybackModel* playbackModel = nullptr;
    IFrameSizeListener* sizeListener = nullptr;
    Size size;
};

struct ViewOutputRequest {
    IOutputSink* sink = nullptr;
    const char16_t* name = nullptr; ///< May be null.
};

/// The domain's bridge to the host's graphics service. It makes the objects that show video in the host's windows.
struct IGraphicsProvider {
    virtual ~IGraphicsProvider() = default;

    virtual bool isAvailable() = 0;
    virtual IPtr<IVideoOutputSinkHost> createOutput(const ViewOutputRequest& request) = 0;
    virtual IPtr<IOutputSink> createDrawingSurface(const DrawingSurfaceRequest& request) = 0;
    /// The module's handle, which its windows need.
    virtual bool setGraphicsContext(void* moduleHandle) = 0;
    virtual bool clearGraphicsContext() = 0;
    /// False if the host has no graphics service. Each player attaches its host; the latest attached one that has
    /// not been detached is used, so a player that ends leaves the others theirs.
    virtual bool attachHost(IPtr<IHostAccess> host) = 0;
    /// Undoes one successful attachHost of that host.
    virtual void detachHost(IHostAccess* host) = 0;
    /// Both borrowed, or null.
    virtual IHostGraphics* getHostGraphicsCached() = 0;
    virtual IHostFont* getFont() = 0;
    /// Asks the host anew.
    virtual IPtr<IHostGraphics> getHostGraphics() = 0;
};

} // namespace Tollerwyn::Video
