/*
 * Shows pictures in a desktop window through GDI and turns the window's messages into a list of
 * events. The window procedure finds its object through the window's user data and hands each
 * message to `record`, which queues an event or leaves the message to the system. `waitForEvents`
 * runs that dispatch on its caller's thread and hands the queue over. `show` may come from another
 * thread, so the last picture is kept under a mutex, from which uncovered parts are painted again.
 */
#include "host/window.h"

#include "platform/text.h"

#include <windowsx.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace Tollerwyn::Host {

namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

/// A top-level window. The module's pictures go through GDI into the child that the module makes in it.
class GdiWindow final : public Window {
public:
    explicit GdiWindow(Size size) : Window(create(size), size)
    {
        ShowWindow(handle(), SW_SHOW);
        // Until this is set the procedure finds null and leaves messages to the system, so the
        // sizes sent while the window is created and shown make no events.
        SetWindowLongPtrW(handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    // Later messages for the window then bypass `record`, whose members are about to go.
    ~GdiWindow() override { SetWindowLongPtrW(handle(), GWLP_USERDATA, 0); }

    void show(HWND child, const Bitmap& picture) override
    {
        const std::lock_guard lock(mutex_);
        shown_ = picture;
        paint(child);
    }

    void setTitle(const std::string& title) override
    {
        SetWindowTextW(handle(), reinterpret_cast<const wchar_t*>(Platform::utf8ToWide(title).c_str()));
    }

    std::vector<WindowEvent> waitForEvents(std::chrono::milliseconds patience) override
    {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(patience.count()), QS_ALLINPUT);
        HWND child = GetWindow(handle(), GW_CHILD);
        // Asked before the dispatch, because handling WM_PAINT validates the region and the answer
        // would be lost.
        const bool wasUncovered = child && GetUpdateRect(child, nullptr, FALSE);
        dispatchMessages();
        if (wasUncovered) {
            const std::lock_guard lock(mutex_);
            paint(child);
        }
        return std::exchange(events_, {});
    }

private:
    static HWND create(Size size)
    {
        static const WNDCLASSEXW windowClass{.cbSize = sizeof(WNDCLASSEXW),
                                             .lpfnWndProc = procedure,
                                             .hCursor = LoadCursorW(nullptr, IDC_ARROW),
                                             .lpszClassName = L"Morvelt Host"};
        static const ATOM atom = RegisterClassExW(&windowClass);
        // `size` is that of the client area. With a border of 8 on each side, a width of 1280
        // gives left -8 and right 1288, hence an outer width of 1296.
        RECT outer{0, 0, size.width, size.height};
        AdjustWindowRect(&outer, kStyle, FALSE);
        return CreateWindowExW(0, MAKEINTATOM(atom), L"Morvelt", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                               outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<GdiWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        return self && self->record(message, wParam, lParam) ? 0 : DefWindowProcW(window, message, wParam, lParam);
    }

    /// Whether the message became an event.
    bool record(UINT message, WPARAM wParam, LPARAM lParam)
    {
        using enum WindowEvent::Type;
        // Stays 0 for other messages, whose wParam could otherwise pass for a key code.
        const WPARAM key = message == WM_KEYDOWN ? wParam : 0;
        // As WM_CLOSE counts as handled, the system does not destroy the window; whoever reads the
        // event decides.
        if (message == WM_CLOSE || key == VK_ESCAPE || key == 'Q') {
            // A held space bar gives one event, while held arrows go on giving them.
            events_.push_back({Close});
        } else if (key == VK_SPACE && !(HIWORD(lParam) & KF_REPEAT)) {
            events_.push_back({Space});
        } else if (key == VK_LEFT || key == VK_RIGHT) {
            events_.push_back({key == VK_LEFT ? Left : Right});
        } else if (message == WM_SIZE && wParam != SIZE_MINIMIZED) {
            events_.push_back({Resize, {LOWORD(lParam), HIWORD(lParam)}});
        } else if (message == WM_LBUTTONDOWN || (message == WM_MOUSEMOVE && (wParam & MK_LBUTTON))) {
            // Keeps the moves coming when the pointer leaves the window during a drag. Positions
            // then fall outside the client area and are clamped: in a width of 800, x = 200 gives
            // 0.25 and x = -20 gives 0.
            SetCapture(handle());
            RECT client{};
            GetClientRect(handle(), &client);
            events_.push_back(
                {Drag, {}, std::clamp(1.0 * GET_X_LPARAM(lParam) / std::max(client.right, 1L), 0.0, 1.0)});
        } else if (message == WM_LBUTTONUP) {
            ReleaseCapture();
            events_.push_back({DragEnd});
        } else {
            return false;
        }
        return true;
    }

    // The caller holds `mutex_`, as `shown_` is read throughout.
    void paint(HWND child) const
    {
        const auto [width, height] = shown_.size();
        // A negative height says that the top row comes first.
        const BITMAPINFO format{{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB}};
        HDC context = GetDC(child);
        SetDIBitsToDevice(context, 0, 0, width, height, 0, 0, 0, height, shown_.row(0), &format, DIB_RGB_COLORS);
        ReleaseDC(child, context);
    }

    std::vector<WindowEvent> events_;
    std::mutex mutex_;
    Bitmap shown_;
};

} // namespace

bool isWaitingOnADisplay()
{
    return false;
}

void prepareForDisplays() {}

void endWhenTheDisplayCloses(std::string) {}

std::unique_ptr<Window> openScreenWindow(Size size)
{
    return std::make_unique<GdiWindow>(
        fitOnScreen(size, {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
}

} // namespace Tollerwyn::Host
