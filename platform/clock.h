#pragma once

#include <cstdint>
#include <optional>

namespace Tollerwyn::Platform {

/// The system's millisecond timer (timeGetTime): the clock that host, module and outputs share. It wraps after 49 days.
uint32_t millisecondTimer();

inline double millisecondTimerSeconds()
{
    return millisecondTimer() / 1000.0;
}

/// The high-resolution counter, and its ticks per second.
int64_t performanceCounter();
int64_t performanceFrequency();

/// The time the system has been awake, in units of 100 ns; empty where it has no precise form of it.
std::optional<uint64_t> preciseInterruptTime();

/// Raises the resolution of the millisecond timer and of timed waits to 1 ms while it lives.
class FineTimerResolution {
public:
    FineTimerResolution();
    // NOLINTNEXTLINE(performance-trivially-destructible): only the Linux build's is trivial.
    ~FineTimerResolution();
    FineTimerResolution(const FineTimerResolution&) = delete;
    FineTimerResolution& operator=(const FineTimerResolution&) = delete;
};

} // namespace Tollerwyn::Platform
