#include "platform/linux/standins/window_api.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

struct WindowClass {
    std::wstring name;
    WNDPROC procedure;
};

struct Timer {
    std::chrono::milliseconds period;
    Clock::time_point due;
};

struct Window {
    ATOM windowClass;
    HWND parent;
    SIZE size;
    std::thread::id thread = std::this_thread::get_id();
    bool visible = false;
    LONG_PTR userData = 0;
    std::map<UINT_PTR, Timer> timers;
};

constexpr UINT_PTR kFirstAtom = 0xC000;
constexpr UINT_PTR kLastAtom = 0xFFFF;

/// Never held while a window procedure runs.
std::mutex desktopMutex;
std::map<ATOM, WindowClass> classes;
std::map<HWND, Window> windows;
/// Handles are not reused, so a stale one names no window.
UINT_PTR lastHandle = 0;

std::map<ATOM, WindowClass>::iterator findClass(LPCWSTR name)
{
    if (const auto atom = reinterpret_cast<UINT_PTR>(name); atom <= kLastAtom)
        return classes.find(static_cast<ATOM>(atom));
    return std::find_if(classes.begin(), classes.end(), [&](const auto& entry) { return entry.second.name == name; });
}

HWND firstChild(HWND parent)
{
    const auto child =
        std::find_if(windows.begin(), windows.end(), [&](const auto& entry) { return entry.second.parent == parent; });
    return child == windows.end() ? nullptr : child->first;
}

void destroy(HWND handle)
{
    while (HWND child = firstChild(handle))
        destroy(child);
    windows.erase(handle);
}

/// Runs `action` on the window under the lock. An unknown handle answers zero.
template <class Action>
auto withWindow(HWND handle, Action action) -> decltype(action(std::declval<Window&>()))
{
    const std::lock_guard lock(desktopMutex);
    const auto found = windows.find(handle);
    if (found == windows.end())
        return {};
    return action(found->second);
}

} // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    const std::lock_guard lock(desktopMutex);
    if (findClass(windowClass->lpszClassName) != classes.end())
        return 0;
    for (UINT_PTR atom = kFirstAtom; atom <= kLastAtom; ++atom) {
        if (classes.try_emplace(atom, WindowClass{windowClass->lpszClassName, windowClass->lpfnWndProc}).second)
            return static_cast<ATOM>(atom);
    }
    return 0;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    const std::lock_guard lock(desktopMutex);
    const auto found = findClass(className);
    if (found == classes.end() || std::any_of(windows.begin(), windows.end(), [&](const auto& entry) {
            return entry.second.windowClass == found->first;
        }))
        return FALSE;
    classes.erase(found);
    return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR)
{
    return nullptr;
}

HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR, DWORD style, int, int, int width, int height, HWND parent,
                     void*, HINSTANCE, void*)
{
    const std::lock_guard lock(desktopMutex);
    const auto found = findClass(className);
    if (found == classes.end() || ((style & WS_CHILD) && !windows.contains(parent)))
        return nullptr;
    const auto handle = reinterpret_cast<HWND>(++lastHandle);
    windows.emplace(handle, Window{found->first, parent, {std::max(width, 0), std::max(height, 0)}});
    return handle;
}

BOOL DestroyWindow(HWND window)
{
    return withWindow(window, [&](Window&) {
        destroy(window);
        return TRUE;
    });
}

BOOL ShowWindow(HWND window, int command)
{
    return withWindow(window, [&](Window& record) { return std::exchange(record.visible, command != SW_HIDE); });
}

BOOL SetWindowPos(HWND window, HWND, int, int, int width, int height, UINT)
{
    return withWindow(window, [&](Window& record) {
        record.size = {std::max(width, 0), std::max(height, 0)};
        return TRUE;
    });
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    return withWindow(window, [&](Window& record) {
        *rect = {0, 0, record.size.cx, record.size.cy};
        return TRUE;
    });
}

HWND GetParent(HWND window)
{
    return withWindow(window, [](Window& record) { return record.parent; });
}

HWND GetWindow(HWND window, UINT relation)
{
    return withWindow(window, [&](Window&) { return relation == GW_CHILD ? firstChild(window) : nullptr; });
}

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    return withWindow(window, [&](Window& record) { return index == GWLP_USERDATA ? record.userData : 0; });
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    return withWindow(
        window, [&](Window& record) { return index == GWLP_USERDATA ? std::exchange(record.userData, value) : 0; });
}

HMONITOR MonitorFromWindow(HWND window, DWORD)
{
    return withWindow(window, [](Window&) { return reinterpret_cast<HMONITOR>(&windows); });
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, void*)
{
    return withWindow(window, [&](Window& record) {
        const std::chrono::milliseconds period(milliseconds);
        record.timers[id] = {period, Clock::now() + period};
        return std::max<UINT_PTR>(id, 1);
    });
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    return withWindow(window, [&](Window& record) { return record.timers.erase(id) != 0; });
}

BOOL PeekMessageW(MSG* message, HWND window, UINT, UINT, UINT flags)
{
    const std::lock_guard lock(desktopMutex);
    const Clock::time_point now = Clock::now();
    for (auto& [handle, record] : windows) {
        if (record.thread != std::this_thread::get_id() || (window && window != handle))
            continue;
        for (auto& [id, timer] : record.timers) {
            if (timer.due > now)
                continue;
            if (flags & PM_REMOVE)
                timer.due = now + timer.period;
            *message = {handle, WM_TIMER, id, 0};
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* message)
{
    return SendMessageW(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const WNDPROC procedure =
        withWindow(window, [](Window& record) { return classes.at(record.windowClass).procedure; });
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}
