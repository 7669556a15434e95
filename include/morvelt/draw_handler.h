#pragma once

#include "morvelt/host_graphics.h"

namespace Tollerwyn::Video {

/// The state of the transport for one picture. Positions are timeline seconds, scaled by the playback speed.
struct FrameRef {
    /// What the time code shows.
    double position = 0;
    /// What the frame is looked up by.
    double secondPosition = 0;
    /// The system time, in seconds, at which the positions held.
    double referenceTime = 0;
    /// Changes with every locate, start, stop and refresh; 0 means that there is nothing to draw.
    uint64_t serial = 0;
    /// A running transport is presented on every blank and does not wait long for a missing frame.
    bool running = false;
    /// Set while rendering on request, which waits for a missing frame without limit.
    bool tag = false;
};
static_assert(sizeof(FrameRef) == 40);

/// What a renderer draws one picture from.
struct DrawContext {
    IHostDrawTarget* target = nullptr;
    SizeF size;
    double contentScale = 0;
    FrameRef frame;
    double offsetSeconds = 0;
    uint64_t outputId = 0;
    /// Stays the same while the output's textures stay valid, and never repeats.
    uint64_t deviceHandle = 0;
    uint64_t reserved = 0;
};
static_assert(sizeof(DrawContext) == 104);

/// One layer of an output's picture. It is called on whichever thread presents.
struct IDrawHandler : IUnknown {
    static constexpr InterfaceId<IDrawHandler> iid{"01E9DEA4-EBB5-B931-A24A-500B06CF5AB7"};

    virtual void draw(const DrawContext* context) = 0;
};

/// Handlers draw in the order of their ids, from 0 to 31.
inline constexpr int32_t kDrawHandlerCount = 32;
inline constexpr int32_t kFrameDrawHandlerId = 5;
inline constexpr int32_t kTimeCodeDrawHandlerId = 20;

/// Lets a host add its own layers to an output.
struct IRendererHandle : IUnknown {
    static constexpr InterfaceId<IRendererHandle> iid{"D2FE4B1D-3DAA-9E29-AEF4-9C26CEF358A1"};

    /// Takes over the caller's reference to `handler`. `previous`, if given, receives the owned former occupant.
    virtual Result addDrawHandler(int32_t id, IDrawHandler* handler, IDrawHandler** previous) = 0;
};

} // namespace Tollerwyn::Video
