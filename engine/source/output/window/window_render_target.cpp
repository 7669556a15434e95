/*
 * Embeds a child window in a parent that the host supplies, and lets a client draw into it through
 * a device that the host makes. The host works through InternalPlugView, which forwards to
 * ChildWindowTarget: createPlugView comes first and makes the clock, attached makes the window and
 * device, detached drops them, and destroying the view ends the clock. A picture goes from
 * requestPresent through present and draw to the client. viewMutex_ guards this state; windowLock_
 * also guards the window pointer, so that a request that finds the view busy can still start its
 * retry timer.
 */
#include "engine/source/output/window/window_render_target.h"

#include "base/failure_log.h"
#include "base/lock.h"
#include "engine/source/output/drawing_block.h"
#include "engine/source/output/window/plug_window.h"
#include "engine/source/output/window/vsync_clock.h"
#include "morvelt/implements.h"

#include <cmath>
#include <string_view>

namespace Tollerwyn::Video {

namespace {

constexpr uint32_t kRetryMs = 15;
// Bounds the wait in present, which holds the view mutex meanwhile.
constexpr uint32_t kBlankTimeoutMs = 100;

std::atomic<void*> moduleInstance = nullptr;

bool isSame(const ViewRect& a, const ViewRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Serves one view at most, but that view may be attached and detached repeatedly, with a new
// window and device each time.
class ChildWindowTarget final : public WindowRenderTarget, private IVsyncListener {
public:
    ChildWindowTarget(const ViewRect& rect, ISurfaceViewClient& client, IPtr<IHostWindowGraphics> graphics,
                      WindowOptions options)
        : client_(client), graphics_(std::move(graphics)), options_(options), rect_(rect),
          vsyncEnabled_(options.drivenByVsync)
    {}

    IPtr<IEmbeddedView> createPlugView(IUnknown& owner) override;
    IEmbeddedView* getPlugView() override { return view_; }

    Result present() override
    {
        if (!view_)
            return Result::InvalidArgument;
        const std::unique_lock lock(viewMutex_, std::try_to_lock);
        // The mutex is recursive, so a nested call on the drawing thread gets the lock;
        // presenting_ is what turns it away.
        if (!lock || !device_ || presenting_)
            return Result::Failed;
        // Read before drawing, so that the wait below is measured from here and not from the end
        // of the drawing.
        const uint32_t blankToken = clock_->blankCount();
        // This reference keeps the device alive until releaseFrame, even if a nested call on this
        // thread closes the window and resets device_.
        const IPtr<IHostWindowDevice> device = device_;
        HostDeviceFrame* frame = device->beginFrame();
        if (!frame)
            return Result::Failed;
        presenting_ = true;
        const bool drawn =
            frame->target && guardedAndLogged(drawFailures_, "a picture", false, [&] { return draw(*frame->target); });
        const Result shown = drawn ? device->presentFrame(frame) : Result::Failed;
        // A frame that was begun is given back even when drawing failed and nothing was shown.
        device->releaseFrame(frame);
        if (options_.waitsForBlank)
            clock_->waitForBlank(kBlankTimeoutMs, blankToken);
        presenting_ = false;
        return isError(shown) ? Result::Failed : Result::Ok;
    }

    void requestPresent() override
    {
        // Only a busy view leads to the timer. If present itself fails, for instance because there
        // is no device, nothing is retried.
        if (const std::unique_lock lock(viewMutex_, std::try_to_lock); lock && !presenting_) {
            present();
            return;
        }
        const FGuard guard(windowLock_);
        if (window_)
            window_->startTimer(kRetryMs);
    }

    bool requestResize(ViewRect rect) override
    {
        std::unique_lock lock(viewMutex_);
        const IPtr<IViewHostFrame> frame = hostFrame_;
        if (!view_)
            return false;
        if (!frame) {
            // Kept for attach, which creates the window with this rectangle.
            rect_ = rect;
            return true;
        }
        // The host is called without the mutex, as it may answer by calling sizeChanged, perhaps
        // from another thread. The local reference keeps the frame alive if setHostFrame replaces
        // it meanwhile.
        lock.unlock();
        return frame->requestResize(view_, &rect) == Result::Ok;
    }

    double getRefreshRate() override
    {
        const FGuard guard(viewMutex_);
        return clock_ ? clock_->refreshRate() : 0.0;
    }

    ColorCodes getColourDescription() override { return view_ ? monitorCodes_.load() : ColorCodes{}; }

    bool setColourDescription(const ColorCodes* codes) override
    {
        const FGuard guard(viewMutex_);
        // Stored even without a view, and used from the next draw on. The result only tells
        // whether there is a view.
        overrideCodes_ = codes ? std::optional(*codes) : std::nullopt;
        return view_ != nullptr;
    }

    bool setVsync(bool on) override
    {
        const FGuard guard(viewMutex_);
        // The exchange comes last, so a refused call leaves the flag as it was. Switching on what
        // is already on exchanges true for true and returns false, without a second tick request.
        if (!options_.drivenByVsync || !clock_ || vsyncEnabled_.exchange(on) == on)
            return false;
        if (on)
            clock_->requestTick();
        else
            clock_->cancelTick();
        return true;
    }

    bool isVsyncEnabled() override { return view_ && vsyncEnabled_; }

    Result describeTexture(Size size, PixelRow row, TextureDesc& description) override
    {
        return withCapabilities([&](IHostDeviceCapabilities& device) {
            return device.describeTexture(size.width, size.height, row, 0, &description);
        });
    }

    Result createTexture(const TextureDesc& description, IPtr<IPlaneImage>& texture) override
    {
        return withCapabilities(
            [&](IHostDeviceCapabilities& device) { return device.createTexture(&description, texture.put()); });
    }

private:
    class InternalPlugView;

    Result attach(void* parent)
    {
        const FGuard guard(viewMutex_);
        // Attaching again replaces the earlier window. This relies on clock_, which createPlugView
        // has made before any view can call here.
        closeWindow();
        auto window = std::make_unique<PlugWindow>(moduleInstance, parent, rect_, [this] { requestPresent(); });
        device_ = adopt(graphics_->createWindowDevice(window->handle()));
        // The new window is still local here, so on failure it is destroyed and both window_ and
        // device_ stay null.
        if (!device_)
            return Result::Failed;
        exchangeWindow(std::move(window));
        client_.attached();
        followMonitor();
        return Result::Ok;
    }

    void closeWindow()
    {
        const FGuard guard(viewMutex_);
        if (window_)
            window_->hide();
        // The device goes before the window whose handle it was made for.
        device_.reset();
        exchangeWindow(nullptr);
        clock_->stop();
    }

    // Hands back the previous window, so that it is destroyed in the caller, after windowLock_ is
    // released. Callers hold viewMutex_ as well.
    std::unique_ptr<PlugWindow> exchangeWindow(std::unique_ptr<PlugWindow> window)
    {
        const FGuard guard(windowLock_);
        return std::exchange(window_, std::move(window));
    }

    void resize(const ViewRect& rect)
    {
        const FGuard guard(viewMutex_);
        // The window is moved in any case, but the client hears only of a real change: a second 0,
        // 0, 640, 480 in a row does not reach setSize.
        const bool changed = !isSame(std::exchange(rect_, rect), rect);
        if (window_) {
            window_->move(rect);
            device_->resize();
        }
        if (changed)
            client_.setSize(rect);
        // Looking a monitor up can take half a second, during which nothing would be shown.
        if (window_ && !clock_->isOnMonitor(window_->monitor()))
            followMonitor();
    }

    void followMonitor()
    {
        // Without drivenByVsync the clock has no listener. vsyncEnabled_ starts from that option
        // and setVsync refuses to change it without the option, so ticks are only requested when
        // there is a listener.
        clock_->bind(window_->monitor(), options_.drivenByVsync ? this : nullptr);
        monitorCodes_ = clock_->output().value_or(Platform::MonitorOutputInfo{}).colorCodes;
        if (vsyncEnabled_)
            clock_->requestTick();
    }

    // Runs in the view's destructor, while its owner_ still keeps this target alive.
    void viewDestroyed()
    {
        std::unique_lock lock(viewMutex_);
        // Needs clock_, and so comes before the clock is moved out.
        closeWindow();
        view_ = nullptr;
        std::unique_ptr<VsyncClock> clock = std::move(clock_);
        const IPtr<IViewHostFrame> frame = std::move(hostFrame_);
        lock.unlock();
        // Ends the clock after the mutex is released, as its thread may be inside onVsync.
        clock.reset();
        client_.viewDestroyed();
    }

    void onVsync(VsyncClock& clock, uint64_t currentTicks, uint64_t nextTicks) override
    {
        // A blank that finds the mutex taken is dropped for the client; waiting would stall the
        // clock's thread for a whole present.
        const std::unique_lock lock(viewMutex_, std::try_to_lock);
        if (lock && device_ && vsyncEnabled_)
            guarded([&] { client_.onVsync(clock.toSeconds(currentTicks, true), clock.toSeconds(nextTicks, true)); });
    }

    bool draw(IHostDrawTarget& target)
    {
        if (const auto colorSpace = query<IHostColorSpace>(&target)) {
            const ColorCodes codes = overrideCodes_.value_or(monitorCodes_);
            colorSpace->setColourDescription(&codes);
        }
        const DrawingBlock block(target);
        // Read once, because setContentScale can change it without the mutex, and the transform
        // and the size must agree. The client draws in logical units: 960 by 540 pixels at scale
        // 1.5 become 640 by 360, which the transform enlarges again.
        const double scale = contentScale_;
        const AffineTransform toPixels{.a = scale, .d = scale};
        target.setTransform(&toPixels);
        client_.draw(target, {rect_.width() / scale, rect_.height() / scale}, scale);
        return true;
    }

    // Answers NotImplemented without a view, and Unexpected if the device does not offer the
    // interface. The operation runs under the mutex, so the device cannot be replaced during it.
    template <class Operation>
    Result withCapabilities(Operation operation)
    {
        const FGuard guard(viewMutex_);
        if (!view_)
            return Result::NotImplemented;
        const auto capabilities = query<IHostDeviceCapabilities>(device_);
        return capabilities ? operation(*capabilities) : Result::Unexpected;
    }

    ISurfaceViewClient& client_;
    const IPtr<IHostWindowGraphics> graphics_;
    const WindowOptions options_;
    // Not owning: the view keeps its owner alive, and a counted pointer back would keep both
    // forever. Atomic, since some getters read it without the mutex.
    std::atomic<IEmbeddedView*> view_ = nullptr;
    std::atomic<double> contentScale_ = 1.0;
    std::atomic<ColorCodes> monitorCodes_;

    FLock viewMutex_;
    ViewRect rect_;
    std::atomic<bool> vsyncEnabled_;
    // Never returns to false, so a target whose view was destroyed gives out no second one.
    bool hadView_ = false;
    bool presenting_ = false;
    std::optional<ColorCodes> overrideCodes_;
    IPtr<IViewHostFrame> hostFrame_;
    std::unique_ptr<VsyncClock> clock_; ///< Lives as long as the view.
    IPtr<IHostWindowDevice> device_;    ///< Set exactly while there is a window.
    FLock windowLock_;                  ///< Replacing the window takes both locks, using it either.
    std::unique_ptr<PlugWindow> window_;
    FailureLog drawFailures_{"A view's drawing"};
};

/// The host's handle on a target.
class ChildWindowTarget::InternalPlugView final : public Implements<IEmbeddedView, IViewContentScale> {
public:
    InternalPlugView(ChildWindowTarget& target, IUnknown& owner) : target_(target), owner_(&owner) {}
    ~InternalPlugView() override
    {
        guarded([&] { target_.viewDestroyed(); });
    }

    Result supportsPlatformType(const char* type) override
    {
        return type && std::string_view(type) == kPlatformTypeHwnd ? Result::Ok : Result::InvalidArgument;
    }

    Result attached(void* parent, const char* type) override
    {
        const Result supported = supportsPlatformType(type);
        return supported == Result::Ok ? guarded(Result::Failed, [&] { return target_.attach(parent); }) : supported;
    }

    Result detached() override
    {
        return perform([&] {
            // Takes the mutex itself and has released it before the client is told.
            target_.closeWindow();
            target_.client_.detached();
        });
    }

    Result wheelMoved(float) override { return Result::NotImplemented; }
    Result keyPressed(char16_t, int16_t, int16_t) override { return Result::NotImplemented; }
    Result keyReleased(char16_t, int16_t, int16_t) override { return Result::NotImplemented; }
    Result focusChanged(bool) override { return Result::NotImplemented; }

    Result getSize(ViewRect* rect) override
    {
        if (!rect)
            return Result::InvalidArgument;
        const FGuard guard(target_.viewMutex_);
        *rect = target_.rect_;
        return Result::Ok;
    }

    Result sizeChanged(const ViewRect* rect) override
    {
        // Refuses empty and reversed rectangles, such as left 10 with right 10.
        if (!rect || rect->right <= rect->left || rect->bottom <= rect->top)
            return Result::InvalidArgument;
        return perform([&] { target_.resize(*rect); });
    }

    Result setHostFrame(IViewHostFrame* frame) override
    {
        const FGuard guard(target_.viewMutex_);
        // Null removes the frame, after which requestResize only stores its rectangle.
        target_.hostFrame_ = IPtr(frame);
        return Result::Ok;
    }

    Result isResizable() override { return target_.client_.isResizable(); }

    Result constrainSize(ViewRect* rect) override
    {
        return rect ? target_.client_.constrainSize(*rect) : Result::InvalidArgument;
    }

    Result setContentScale(float factor) override
    {
        // draw divides by the scale, so zero, negative, infinite and NaN values must not get
        // through.
        if (!std::isfinite(factor) || factor <= 0)
            return Result::InvalidArgument;
        target_.contentScale_ = factor;
        return perform([&] { target_.client_.contentScaleChanged(); });
    }

private:
    /// Of an interface with no operations of its own.
    static constexpr Uid kIdentityId{"2CEA49FE-5278-1248-A7CE-0FDF8584EA3C"};

    void* findInterface(const Uid& id) override
    {
        return id == kIdentityId ? asUnknown() : Implements::findInterface(id);
    }

    // Reports Ok once the action has finished, and Failed if guarded has to catch something, so
    // that no exception reaches the host.
    template <class Action>
    static Result perform(Action action)
    {
        return guarded(Result::Failed, [&] {
            action();
            return Result::Ok;
        });
    }

    ChildWindowTarget& target_;
    const IPtr<IUnknown> owner_;
};

IPtr<IEmbeddedView> ChildWindowTarget::createPlugView(IUnknown& owner)
{
    const FGuard guard(viewMutex_);
    if (std::exchange(hadView_, true))
        return nullptr;
    // Made before the view, so that the view's calls can use the clock without a check.
    clock_ = std::make_unique<VsyncClock>();
    IPtr<IEmbeddedView> view = makeObject<InternalPlugView>(*this, owner);
    view_ = view.get();
    return view;
}

} // namespace

void setWindowModuleInstance(void* moduleHandle)
{
    moduleInstance = moduleHandle;
}

std::unique_ptr<WindowRenderTarget> WindowRenderTarget::create(const ViewRect& rect, ISurfaceViewClient& client,
                                                               IHostGraphics* graphics, WindowOptions options)
{
    auto windowGraphics = query<IHostWindowGraphics>(graphics);
    // attach reads the module instance again when it makes the window, so it has to stay set
    // beyond this check.
    if (!moduleInstance || !windowGraphics)
        return nullptr;
    return std::make_unique<ChildWindowTarget>(rect, client, std::move(windowGraphics), options);
}

} // namespace Tollerwyn::Video
