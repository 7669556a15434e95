#pragma once

#include "host/graphics/bitmap.h"
#include "platform/window.h"

#include <chrono>
#include <memory>
#include <string>

namespace Tollerwyn::Host {

/// Something that the user did.
struct WindowEvent {
    enum class Type { Close, Resize, Space, Left, Right, Drag, DragEnd };

    Type type;
    /// Of a Resize.
    Size size;
    /// Of a Drag: the pointer's place across the window, from 0 to 1.
    double place = 0;
};

/// The parent of the module's view. As it stands it is never on screen. It belongs to the thread that made it.
class Window {
public:
    explicit Window(Size size);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND handle() const { return handle_; }
    /// As it was made.
    Size size() const { return size_; }

    /// Shows what the module has presented in its child window. Any thread may call it.
    virtual void show(HWND /*child*/, const Bitmap& /*picture*/) {}
    virtual void setTitle(const std::string& /*title*/) {}
    /// Delivers the thread's window messages, waiting about that long if nothing happens.
    virtual std::vector<WindowEvent> waitForEvents(std::chrono::milliseconds patience);

protected:
    /// Takes over a window.
    Window(HWND handle, Size size);
    static void dispatchMessages();

private:
    HWND handle_;
    Size size_;
};

/// First of all, while the program has one thread: where the system names no session bus, keeps the display library
/// from starting one, which forks a launcher that can wait for ever on a display that does not answer.
void prepareForDisplays();

/// A resizable window on the screen, no larger than the screen; null where there is no display, or if the user
/// interrupts the wait for one.
std::unique_ptr<Window> openScreenWindow(Size size);

/// Where a display server can go away under the program, from now on that ends it with exit code 1 and this line on
/// the error output, in place of what the display library would say.
void endWhenTheDisplayCloses(std::string line);

/// True once a display server that never answered was given up on: a thread still waits on it inside the display
/// library, so the program must end without that library's exit handlers, which free what the thread uses.
bool isWaitingOnADisplay();

/// `size`, shrunk if need be to fit with a margin on a screen.
Size fitOnScreen(Size size, Size screen);

} // namespace Tollerwyn::Host
