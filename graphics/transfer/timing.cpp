/*
 * CycleClock reads go through counter(), which picks a tick source and its scale at first use and
 * keeps both from then on. Stopwatch prints the difference of two such readings, while
 * systemTimeNanoseconds() needs no calibration.
 */
#include "graphics/transfer/timing.h"

#include "platform/clock.h"

#include <cstdio>

namespace Tollerwyn::Video {

namespace {

struct Counter {
    int64_t (*read)();
    double nanosecondsPerTick;
};

int64_t readTimeStamp()
{
    return static_cast<int64_t>(__builtin_ia32_rdtsc());
}

Counter calibrate()
{
    constexpr double kSpin = 5e6;
    constexpr double kInterrupted = 500e6;
    const Counter reference{Platform::performanceCounter, 1e9 / static_cast<double>(Platform::performanceFrequency())};
    for (;;) {
        const int64_t start = reference.read();
        const int64_t startStamp = readTimeStamp();
        double elapsed = 0;
        while (elapsed < kSpin)
            elapsed = static_cast<double>(reference.read() - start) * reference.nanosecondsPerTick;
        const int64_t ticks = readTimeStamp() - startStamp;
        // A spin that took half a second or more is repeated, since a long hold-up can fall
        // between the readings of the two counters. 15,000,000 ticks in 5 ms give 1/3 ns each; a
        // stamp that did not advance leaves the performance counter in use.
        if (elapsed < kInterrupted)
            return ticks > 0 ? Counter{readTimeStamp, elapsed / static_cast<double>(ticks)} : reference;
    }
}

const Counter& counter()
{
    // Threads that arrive during calibration wait for it, as a local static is initialised once.
    static const Counter calibrated = calibrate();
    return calibrated;
}

} // namespace

int64_t systemTimeNanoseconds()
{
    return int64_t{Platform::millisecondTimer()} * 1'000'000;
}

int64_t CycleClock::nanoseconds()
{
    return static_cast<int64_t>(static_cast<double>(counter().read()) * counter().nanosecondsPerTick);
}

int64_t CycleClock::ticksFor(int64_t nanoseconds)
{
    return static_cast<int64_t>(static_cast<double>(nanoseconds) / counter().nanosecondsPerTick);
}

Stopwatch::~Stopwatch()
{
    std::printf("%s: %f ms \n", label_.c_str(), milliseconds());
}

} // namespace Tollerwyn::Video
