/*
 * Makes a child window under a window class registered for it alone, and takes the window down
 * before the class, which cannot go while a window of it exists. The window keeps a pointer to its
 * object in its user data, through which the window procedure reaches the timer callback. While
 * that pointer is null, during creation and destruction, messages get the system's default
 * handling.
 */
#include "engine/source/output/window/plug_window.h"

#include "platform/window.h"

#include <string>

namespace Tollerwyn::Video {

namespace {

constexpr UINT_PTR kTimerId = 0;

HWND asWindow(void* handle)
{
    return static_cast<HWND>(handle);
}

LPCWSTR asClassName(ATOM atom)
{
    return reinterpret_cast<LPCWSTR>(static_cast<UINT_PTR>(atom));
}

} // namespace

struct PlugWindow::Procedure {
    static LRESULT CALLBACK call(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        const auto* self = reinterpret_cast<PlugWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Passes the hit test on to the windows beneath, which works only within one thread, so
        // the parent must share this one.
        if (self && message == WM_NCHITTEST)
            return HTTRANSPARENT;
        if (self && message == WM_TIMER) {
            // System timers repeat, so it is killed to fire once, and before the callback, which
            // may start it again.
            KillTimer(window, kTimerId);
            self->onTimer_();
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

PlugWindow::PlugWindow(void* moduleInstance, void* parent, const ViewRect& rect, std::function<void()> onTimer)
    : instance_(moduleInstance), onTimer_(std::move(onTimer))
{
    // The object's address keeps the names of live objects apart; registering the same name twice
    // would fail.
    const std::wstring className = L"Tollerwyn Window " + std::to_wstring(reinterpret_cast<uintptr_t>(this));
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_GLOBALCLASS;
    windowClass.lpfnWndProc = Procedure::call;
    windowClass.hInstance = static_cast<HINSTANCE>(instance_);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = className.c_str();
    classAtom_ = RegisterClassExW(&windowClass);
    if (classAtom_ == 0)
        return;
    handle_ = CreateWindowExW(WS_EX_NOREDIRECTIONBITMAP, asClassName(classAtom_), L"", WS_CHILD, rect.left, rect.top,
                              rect.width(), rect.height(), asWindow(parent), nullptr, windowClass.hInstance, nullptr);
    if (!handle_)
        return;
    SetWindowLongPtrW(asWindow(handle_), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ShowWindow(asWindow(handle_), SW_SHOW);
}

PlugWindow::~PlugWindow()
{
    if (handle_) {
        // DestroyWindow sends messages before it returns, and none may reach an object that is
        // half gone.
        SetWindowLongPtrW(asWindow(handle_), GWLP_USERDATA, 0);
        DestroyWindow(asWindow(handle_));
    }
    if (classAtom_ != 0)
        UnregisterClassW(asClassName(classAtom_), static_cast<HINSTANCE>(instance_));
}

void* PlugWindow::monitor() const
{
    return MonitorFromWindow(asWindow(handle_), MONITOR_DEFAULTTONULL);
}

void PlugWindow::hide()
{
    ShowWindow(asWindow(handle_), SW_HIDE);
}

void PlugWindow::move(const ViewRect& rect)
{
    SetWindowPos(asWindow(handle_), nullptr, rect.left, rect.top, rect.width(), rect.height(),
                 SWP_NOZORDER | SWP_NOREDRAW | SWP_NOCOPYBITS | SWP_DEFERERASE);
}

void PlugWindow::startTimer(uint32_t milliseconds)
{
    // Starting again under the same id replaces a pending timer, so the wait begins anew.
    SetTimer(asWindow(handle_), kTimerId, milliseconds, nullptr);
}

} // namespace Tollerwyn::Video
