#pragma once

#include <cstdint>

namespace Tollerwyn::Time {

/// A monotonic clock. One that is entered in the module's domain under its type name replaces the built-in one.
struct IProcessClock {
    static constexpr const char* kTypeName = "Time::IProcessClock";

    virtual uint64_t nowNanoseconds() = 0;
    virtual uint64_t nowMilliseconds() = 0;
    /// Since the library was loaded.
    virtual uint32_t millisecondsSinceStart() = 0;
    virtual ~IProcessClock() = default;
};

/// Never null. The first call after the domain has started, and one with `refresh`, subscribe to the domain's entry,
/// so they must not run while another thread uses the domain; all others may come from any thread.
IProcessClock* defaultProcessClock(bool refresh = false);

inline uint64_t processClockNow()
{
    return defaultProcessClock()->nowNanoseconds();
}

} // namespace Tollerwyn::Time
