/*
 * Creates small popup windows to check two things: that a child window gets its timer message,
 * lies on a known monitor and dies with its parent, and that a timing source foretells the next
 * blank and does not return from its wait before it. Each test registers its own window class and
 * takes it back after its windows are gone.
 */
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/window.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Platform {
namespace {

LRESULT CALLBACK countTimers(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        // The timer would repeat every 15 ms; ending it at its first message keeps the count at
        // exactly 1, which the waiting test compares with.
        KillTimer(window, wParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, GetWindowLongPtrW(window, GWLP_USERDATA) + 1);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The same test runs on the stand-in and on Wine's windows, which holds the one against the other.
TEST(Window, AChildGetsItsTimerLiesOnAMonitorAndGoesWithItsParent)
{
    const WNDCLASSEXW windowClass{.cbSize = sizeof windowClass, .lpfnWndProc = countTimers, .lpszClassName = L"Test"};
    const ATOM atom = RegisterClassExW(&windowClass);
    ASSERT_NE(atom, 0);
    HWND parent = CreateWindowExW(0, L"Test", L"", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, MAKEINTATOM(atom), L"", WS_CHILD, 0, 0, 8, 8, parent, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), child);
    EXPECT_TRUE(findOutputForMonitor(MonitorFromWindow(child, MONITOR_DEFAULTTONULL)));

    SetTimer(child, 0, 15, nullptr);
    EXPECT_TRUE(Tollerwyn::Test::waitUntil([&] {
        // Timer messages reach the window procedure only when this thread fetches and dispatches
        // them, so the wait itself has to pump.
        for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageW(&message);
        return GetWindowLongPtrW(child, GWLP_USERDATA) == 1;
    }));

    // A class cannot be unregistered while a window of it exists.
    EXPECT_FALSE(UnregisterClassW(L"Test", nullptr));
    DestroyWindow(parent);
    RECT rect;
    EXPECT_FALSE(GetClientRect(child, &rect));
    EXPECT_TRUE(UnregisterClassW(L"Test", nullptr));
}

TEST(TimingSource, ReportsTheComingBlankAndWaitsForIt)
{
    // A monitor that no adapter drives, as on a remote desktop, gets its blanks from a timer at its own rate.
    const WNDCLASSEXW windowClass{
        .cbSize = sizeof windowClass, .lpfnWndProc = DefWindowProcW, .lpszClassName = L"Blanks"};
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
    HWND window = CreateWindowExW(0, L"Blanks", L"", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    const std::optional<MonitorOutputInfo> output =
        findOutputForMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONULL));
    // The output is held by value, so the window can go before an assertion ends the test early.
    DestroyWindow(window);
    UnregisterClassW(L"Blanks", nullptr);
    ASSERT_TRUE(output);
    for (const MonitorOutputInfo& info : {*output, MonitorOutputInfo{.refreshRate = 100.0}}) {
        const std::unique_ptr<TimingSource> source = createTimingSource(info);
        for (int pass = 0; pass < 3; ++pass) {
            const uint64_t before = performanceCounter();
            ASSERT_TRUE(source->readTiming());
            const uint64_t blank = source->vblankTicks();
            EXPECT_GT(blank, before);
            ASSERT_TRUE(source->flush());
            EXPECT_GE(static_cast<uint64_t>(performanceCounter()), blank);
        }
        if (info.adapterLuid == 0 && info.refreshRate > 0) {
            // At 100 Hz and a counter of 10,000,000 ticks a second, for example, the period is
            // 100,000 ticks; a fraction is cut off.
            EXPECT_EQ(source->refreshPeriodTicks(), static_cast<uint64_t>(performanceFrequency() / info.refreshRate));
        }
    }
}

} // namespace
} // namespace Tollerwyn::Platform
