/*
 * Makes a hidden popup window to act as a parent, pumps its thread's messages and destroys it at
 * the end. The base class has no user input to report, so waitForEvents dispatches, sleeps and
 * returns an empty list.
 */
#include "host/window.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace Tollerwyn::Host {

namespace {

HWND createHiddenWindow(Size size)
{
    static const WNDCLASSEXW windowClass{
        .cbSize = sizeof(WNDCLASSEXW), .lpfnWndProc = DefWindowProcW, .lpszClassName = L"Morvelt Hidden Window"};
    // Static, so the class is registered once, however many windows are made.
    static const ATOM atom = RegisterClassExW(&windowClass);
    return CreateWindowExW(0, MAKEINTATOM(atom), L"", WS_POPUP, 0, 0, size.width, size.height, nullptr, nullptr,
                           nullptr, nullptr);
}

} // namespace

Window::Window(Size size) : Window(createHiddenWindow(size), size) {}

Window::Window(HWND handle, Size size) : handle_(handle), size_(size)
{
    if (!handle_)
        throw std::runtime_error("cannot make a window");
}

Window::~Window()
{
    DestroyWindow(handle_);
}

std::vector<WindowEvent> Window::waitForEvents(std::chrono::milliseconds patience)
{
    dispatchMessages();
    std::this_thread::sleep_for(patience);
    return {};
}

void Window::dispatchMessages()
{
    // The null window takes messages for every window of the calling thread, and PeekMessageW
    // returns at once when none are left.
    for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageW(&message);
}

Size fitOnScreen(Size size, Size screen)
{
    // The 1.0 prevents enlarging. 1800 by 901 on a 1000 by 1000 screen scales by 0.5 to 900 by
    // 450; a side that would round down to 0 stays 1.
    const double scale = std::min({1.0, 0.9 * screen.width / size.width, 0.9 * screen.height / size.height});
    return {std::max(static_cast<int32_t>(size.width * scale), 1),
            std::max(static_cast<int32_t>(size.height * scale), 1)};
}

} // namespace Tollerwyn::Host
