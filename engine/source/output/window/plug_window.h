#pragma once

#include "morvelt/view.h"

#include <cstdint>
#include <functional>

namespace Tollerwyn::Video {

/// A child window, with a window class of its own, that leaves the mouse to its parent. Make and destroy it on the
/// parent's thread.
class PlugWindow {
public:
    PlugWindow(void* moduleInstance, void* parent, const ViewRect& rect, std::function<void()> onTimer);
    ~PlugWindow();
    PlugWindow(const PlugWindow&) = delete;
    PlugWindow& operator=(const PlugWindow&) = delete;

    /// The HWND; null if the system refused the window.
    void* handle() const { return handle_; }
    /// The HMONITOR, or null.
    void* monitor() const;
    void hide();
    void move(const ViewRect& rect);
    /// Calls `onTimer` once, on the window's thread.
    void startTimer(uint32_t milliseconds);

private:
    struct Procedure;

    void* const instance_;
    const std::function<void()> onTimer_;
    uint16_t classAtom_ = 0;
    void* handle_ = nullptr;
};

} // namespace Tollerwyn::Video
