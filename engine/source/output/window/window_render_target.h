#pragma once

#include "morvelt/view.h"
#include "sample/source/video/texture_interfaces.h"

#include <memory>

namespace Tollerwyn::Video {

/// The module's handle, which its windows need; null clears it. Without one no render target is made.
void setWindowModuleInstance(void* moduleHandle);

/// Whoever draws in a window.
struct ISurfaceViewClient {
    /// These four come under the view mutex. Times are seconds on the millisecond timer's scale.
    virtual void draw(IHostDrawTarget& /*target*/, SizeF /*size*/, double /*contentScale*/) {}
    /// The time now, and that of the blank after the coming one.
    virtual void onVsync(double /*now*/, double /*nextBlank*/) {}
    virtual void setSize(const ViewRect& /*rect*/) {}
    virtual void attached() {}

    /// The others come without it.
    virtual void detached() {}
    virtual void contentScaleChanged() {}
    virtual void displayChanged() {}
    virtual void viewDestroyed() {}
    virtual Result isResizable() { return Result::Ok; }
    virtual Result constrainSize(ViewRect& /*rect*/) { return Result::Ok; }

protected:
    ~ISurfaceViewClient() = default;
};

struct WindowOptions {
    /// Every present waits for the next blank.
    bool waitsForBlank = false;
    /// The client is told of blanks, from the start.
    bool drivenByVsync = true;
};

/// The window side of a drawing surface: the host's view, its child window, the device that draws there and the clock
/// that paces it. It is also the factory of that device's textures. Without a view it answers neutral values.
///
/// The view mutex is held for a whole present, and so comes before every lock that drawing takes. Blanks and presents
/// only try it; window events and switches wait for it. The clock's thread is joined without it.
class WindowRenderTarget : public ITextureFactory {
public:
    /// Null without a module instance, or if the host cannot draw in windows. The client owns the target.
    static std::unique_ptr<WindowRenderTarget> create(const ViewRect& rect, ISurfaceViewClient& client,
                                                      IHostGraphics* graphics, WindowOptions options = {});
    virtual ~WindowRenderTarget() = default;

    /// The only reference to the view, which keeps `owner`, and with that the target, alive. Null from the second call.
    virtual IPtr<IEmbeddedView> createPlugView(IUnknown& owner) = 0;
    /// Borrowed, or null.
    virtual IEmbeddedView* getPlugView() = 0;

    /// Has the client draw, and shows that. Fails if the view is detached or busy.
    virtual Result present() = 0;
    /// As `present`, but a busy view tries again from a timer.
    virtual void requestPresent() = 0;
    /// Asks the host; without a host frame it only stores the rectangle.
    virtual bool requestResize(ViewRect rect) = 0;
    virtual double getRefreshRate() = 0;
    /// The monitor's.
    virtual ColorCodes getColourDescription() = 0;
    /// Overrides the monitor's; null ends that.
    virtual bool setColourDescription(const ColorCodes* codes) = 0;
    /// Whether it changed. Once it is off, the client hears of no more blanks.
    virtual bool setVsync(bool on) = 0;
    virtual bool isVsyncEnabled() = 0;
};

} // namespace Tollerwyn::Video
