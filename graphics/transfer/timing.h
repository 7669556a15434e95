#pragma once

// Kept for hosts; nothing in the module calls it but the barrier, which is kept for them too.

#include <cstdint>
#include <string>

namespace Tollerwyn::Video {

/// The system's millisecond timer, in nanoseconds.
int64_t systemTimeNanoseconds();

/// A clock that is cheap enough to read in a spinning wait: the processor's time-stamp counter, calibrated against
/// the performance counter. The first use takes a few milliseconds.
namespace CycleClock {
int64_t nanoseconds();
int64_t ticksFor(int64_t nanoseconds);
} // namespace CycleClock

/// Prints its label and how long it lived.
class Stopwatch {
public:
    explicit Stopwatch(std::string label) : label_(std::move(label)) {}
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;
    ~Stopwatch();

    double milliseconds() const { return static_cast<double>(CycleClock::nanoseconds() - start_) / 1e6; }

private:
    std::string label_;
    int64_t start_ = CycleClock::nanoseconds();
};

} // namespace Tollerwyn::Video
