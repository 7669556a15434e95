/*
 * Derives its readings from the steady clock in nanoseconds, so a change of the system time does
 * not move them.
 */
#include "platform/clock.h"

#include <chrono>

namespace Tollerwyn::Platform {

int64_t performanceCounter()
{
    return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64_t performanceFrequency()
{
    return 1'000'000'000;
}

uint32_t millisecondTimer()
{
    // Wraps to zero after about 49.7 days, because the cast keeps the low 32 bits.
    return static_cast<uint32_t>(performanceCounter() / 1'000'000);
}

std::optional<uint64_t> preciseInterruptTime()
{
    // Counts in units of 100 nanoseconds.
    return performanceCounter() / 100;
}

FineTimerResolution::FineTimerResolution() = default;
FineTimerResolution::~FineTimerResolution() = default;

} // namespace Tollerwyn::Platform
