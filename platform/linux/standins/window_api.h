#pragma once

// The part of the Win32 window API that we call. A window here is a place, a size and a procedure; whoever draws into
// it shows the picture. Include "platform/window.h" instead of this file.

#include "platform/linux/standins/com_api.h"

using HWND = struct WindowTag*;
using HMONITOR = struct MonitorTag*;
using HINSTANCE = struct InstanceTag*;
using HCURSOR = struct CursorTag*;
using ATOM = WORD;
using LONG_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

#define CALLBACK
#define MAKEINTATOM(atom) reinterpret_cast<LPCWSTR>(static_cast<UINT_PTR>(atom))
#define IDC_ARROW MAKEINTATOM(32512)

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    HINSTANCE hInstance;
    HCURSOR hCursor;
    LPCWSTR lpszClassName;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

constexpr UINT CS_GLOBALCLASS = 0x4000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_EX_NOREDIRECTIONBITMAP = 0x200000;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
constexpr UINT SWP_NOZORDER = 0x4;
constexpr UINT SWP_NOREDRAW = 0x8;
constexpr UINT SWP_NOCOPYBITS = 0x100;
constexpr UINT SWP_DEFERERASE = 0x2000;
constexpr int GWLP_USERDATA = -21;
constexpr UINT GW_CHILD = 5;
constexpr UINT WM_NCHITTEST = 0x84;
constexpr UINT WM_TIMER = 0x113;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr UINT PM_REMOVE = 1;
constexpr DWORD MONITOR_DEFAULTTONULL = 0;

#pragma GCC visibility push(default)

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
/// Fails while the class has windows. A class is named by its text or by MAKEINTATOM.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);

HWND CreateWindowExW(DWORD extendedStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, void* menu, HINSTANCE instance, void* parameter);
/// Destroys its children too.
BOOL DestroyWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL GetClientRect(HWND window, RECT* rect);
HWND GetParent(HWND window);
HWND GetWindow(HWND window, UINT relation);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
/// Every window lies on the one monitor.
HMONITOR MonitorFromWindow(HWND window, DWORD flags);

/// Timers are the only source of queued messages. They go to the thread that made the window.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, void* procedure);
BOOL KillTimer(HWND window, UINT_PTR id);
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT flags);
LRESULT DispatchMessageW(const MSG* message);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#pragma GCC visibility pop
