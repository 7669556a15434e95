#pragma once

#include "morvelt/unknown.h"

namespace Tollerwyn::Video {

/// A view's place in its parent window, in pixels.
struct ViewRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr int32_t width() const { return right - left; }
    constexpr int32_t height() const { return bottom - top; }
};
static_assert(sizeof(ViewRect) == 16);

/// The one kind of parent window that a view takes, on every platform.
inline constexpr char kPlatformTypeHwnd[] = "HWND";
/// The one view that the player makes.
inline constexpr char kVideoViewName[] = "VideoView";

struct IEmbeddedView;

/// The host's side of a view.
struct IViewHostFrame : IUnknown {
    virtual Result requestResize(IEmbeddedView* view, ViewRect* rect) = 0;
};

/// The video window, which the host embeds in a window of its own. It also answers IViewContentScale.
struct IEmbeddedView : IUnknown {
    static constexpr InterfaceId<IEmbeddedView> iid{"5BC32507-D060-49EA-A615-1B522B755B29"};

    virtual Result supportsPlatformType(const char* type) = 0;
    virtual Result attached(void* parent, const char* type) = 0;
    virtual Result detached() = 0;
    virtual Result wheelMoved(float distance) = 0;
    virtual Result keyPressed(char16_t key, int16_t keyCode, int16_t modifiers) = 0;
    virtual Result keyReleased(char16_t key, int16_t keyCode, int16_t modifiers) = 0;
    virtual Result focusChanged(bool hasFocus) = 0;
    virtual Result getSize(ViewRect* rect) = 0;
    virtual Result sizeChanged(const ViewRect* rect) = 0;
    virtual Result setHostFrame(IViewHostFrame* frame) = 0;
    /// Ok means yes.
    virtual Result isResizable() = 0;
    virtual Result constrainSize(ViewRect* rect) = 0;
};

/// Pixels per logical unit.
struct IViewContentScale : IUnknown {
    static constexpr InterfaceId<IViewContentScale> iid{"65ED9690-8AC4-4525-8AAD-EF7A72EA703F"};

    virtual Result setContentScale(float factor) = 0;
};

struct IViewFactory : IUnknown {
    static constexpr InterfaceId<IViewFactory> iid{"53D29FE8-ED00-400B-9E6D-4DD80444B116"};

    /// Stores the view's only reference. `context` is not used.
    virtual Result createView(const char* name, IUnknown* context, IEmbeddedView** view) = 0;
};

} // namespace Tollerwyn::Video
