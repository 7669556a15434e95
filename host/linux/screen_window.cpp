#include "host/window.h"

#include "host/console.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace Tollerwyn::Host {

namespace {

/// The module's child window has no pixels here, so its pictures are copied to an SDL window of the same size.
class SdlWindow final : public Window {
public:
    explicit SdlWindow(Size size)
        : Window(size), window_(SDL_CreateWindow("Morvelt", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                                 size.height, SDL_WINDOW_RESIZABLE))
    {
        if (!window_)
            throw std::runtime_error(SDL_GetError());
    }

    ~SdlWindow() override
    {
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    void show(HWND, const Bitmap& picture) override
    {
        {
            const std::lock_guard lock(mutex_);
            waiting_ = picture;
            if (std::exchange(isWaiting_, true))
                return;
        }
        // SDL draws only on the thread of its window.
        SDL_Event wakeUp{.type = SDL_USEREVENT};
        SDL_PushEvent(&wakeUp);
    }

    void setTitle(const std::string& title) override { SDL_SetWindowTitle(window_, title.c_str()); }

    std::vector<WindowEvent> waitForEvents(std::chrono::milliseconds patience) override
    {
        dispatchMessages();
        std::vector<WindowEvent> events;
        bool needsPaint = false;
        SDL_Event event;
        for (int more = SDL_WaitEventTimeout(&event, static_cast<int>(patience.count())); more;
             more = SDL_PollEvent(&event)) {
            needsPaint |= event.type == SDL_USEREVENT || event.type == SDL_WINDOWEVENT;
            if (const std::optional<WindowEvent> translated = translate(event))
                events.push_back(*translated);
        }
        if (needsPaint)
            paint();
        return events;
    }

private:
    std::optional<WindowEvent> translate(const SDL_Event& event) const
    {
        using enum WindowEvent::Type;
        Size size;
        SDL_GetWindowSize(window_, &size.width, &size.height);
        const auto dragTo = [&](int x) { return WindowEvent{Drag, {}, std::clamp(1.0 * x / size.width, 0.0, 1.0)}; };
        const SDL_Keycode key = event.type == SDL_KEYDOWN ? event.key.keysym.sym : SDL_Keycode{SDLK_UNKNOWN};

        if (event.type == SDL_QUIT || key == SDLK_ESCAPE || key == SDLK_q)
            return WindowEvent{Close};
        if (key == SDLK_SPACE && !event.key.repeat)
            return WindowEvent{Space};
        if (key == SDLK_LEFT || key == SDLK_RIGHT)
            return WindowEvent{key == SDLK_LEFT ? Left : Right};
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            return WindowEvent{Resize, size};
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT)
            return dragTo(event.button.x);
        if (event.type == SDL_MOUSEMOTION && (event.motion.state & SDL_BUTTON_LMASK))
            return dragTo(event.motion.x);
        if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT)
            return WindowEvent{DragEnd};
        return std::nullopt;
    }

    void paint()
    {
        {
            const std::lock_guard lock(mutex_);
            if (std::exchange(isWaiting_, false))
                std::swap(shown_, waiting_);
        }
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || shown_.size().isEmpty())
            return;
        SDL_ConvertPixels(std::min(shown_.size().width, surface->w), std::min(shown_.size().height, surface->h),
                          SDL_PIXELFORMAT_RGB888, shown_.row(0), static_cast<int>(shown_.rowBytes()),
                          surface->format->format, surface->pixels, surface->pitch);
        SDL_UpdateWindowSurface(window_);
    }

    SDL_Window* window_;
    std::mutex mutex_;
    Bitmap waiting_;
    bool isWaiting_ = false;
    Bitmap shown_;
};

std::atomic<bool> waitsOnADisplay = false;

/// The line that ends the program when the display server goes away.
std::string& lineForAClosedDisplay()
{
    static std::string line;
    return line;
}

/// Xlib ends the program once this returns, so it ends it here, with the program's own line.
int endForAClosedDisplay(Display*)
{
    // More than one thread may find the connection gone; the first says so and ends the program, the others wait for
    // that, since Xlib would end it as soon as they returned.
    static std::atomic<bool> isEnding = false;
    while (isEnding.exchange(true))
        std::this_thread::sleep_for(std::chrono::seconds(1));
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", lineForAClosedDisplay().c_str());
    std::_Exit(1);
}

/// Starts SDL's video, unless the display server keeps it waiting longer than that, or the user interrupts: a server
/// that takes the connection and never answers would hold it for ever. The thread that waits on such a server is left
/// to the end of the program.
bool startVideo(std::chrono::seconds patience)
{
    const auto started = std::make_shared<std::promise<bool>>();
    std::future<bool> outcome = started->get_future();
    std::thread([started] {
        const bool isStarted = SDL_Init(SDL_INIT_VIDEO) == 0;
        // What a failed start set up is taken down again.
        if (!isStarted)
            SDL_Quit();
        // SDL frees what it keeps for a thread of its own making only; this one is not.
        SDL_TLSCleanup();
        started->set_value(isStarted);
    }).detach();
    constexpr auto kPoll = std::chrono::milliseconds(20);
    for (const auto deadline = std::chrono::steady_clock::now() + patience;
         std::chrono::steady_clock::now() < deadline && !wasInterrupted();) {
        if (outcome.wait_for(kPoll) == std::future_status::ready)
            return outcome.get();
    }
    waitsOnADisplay = true;
    return false;
}

} // namespace

bool isWaitingOnADisplay()
{
    return waitsOnADisplay;
}

void prepareForDisplays()
{
    // A bus that is named, or that is in its usual place, is used as it is.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return;
    std::error_code error;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error))
        return;
    // An address of a kind that the bus library does not know: it then says that there is no bus, and forks nothing.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

void endWhenTheDisplayCloses(std::string line)
{
    lineForAClosedDisplay() = std::move(line);
    XSetIOErrorHandler(endForAClosedDisplay);
}

std::unique_ptr<Window> openScreenWindow(Size size)
{
    // The picture is already in memory, and Ctrl-C is the command's business.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only the drivers of the displays named: failing those, SDL would start one that shows nothing, and the window
    // would wait for ever to be closed.
    std::string drivers;
    for (const auto& [variable, driver] : {std::pair{"WAYLAND_DISPLAY", "wayland"}, std::pair{"DISPLAY", "x11"}}) {
        if (SDL_getenv(variable))
            drivers += (drivers.empty() ? "" : ",") + std::string(driver);
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    SDL_Rect screen{};
    if (drivers.empty() || !startVideo(std::chrono::seconds(5)))
        return nullptr;
    if (SDL_GetDisplayUsableBounds(0, &screen) != 0) {
        SDL_Quit();
        return nullptr;
    }
    return std::make_unique<SdlWindow>(fitOnScreen(size, {screen.w, screen.h}));
}

} // namespace Tollerwyn::Host
