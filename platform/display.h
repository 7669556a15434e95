#pragma once

#include "morvelt/pixel_format.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Tollerwyn::Platform {

/// In Hz: what is assumed of a monitor whose rate is not known.
inline constexpr double kUsualRefreshRate = 60.0;

/// The graphics adapter's output that drives a monitor.
struct MonitorOutputInfo {
    /// 0 when no adapter's output is known to drive it, as on a remote desktop or a virtual display.
    uint64_t adapterLuid = 0;
    /// In Hz; 0 when unknown.
    double refreshRate = 0;
    Video::ColorCodes colorCodes;
};

/// `monitor` is an HMONITOR. Empty when it is none.
std::optional<MonitorOutputInfo> findOutputForMonitor(void* monitor);

/// The rhythm of the vertical blanks, for one thread. Times are ticks of the performance counter.
class TimingSource {
public:
    virtual ~TimingSource() = default;

    /// Blocks until the blank that was coming has passed.
    virtual bool flush() = 0;
    /// Takes the reading that the next two report.
    virtual bool readTiming() = 0;
    /// The coming blank.
    virtual uint64_t vblankTicks() const = 0;
    /// 0 when unknown.
    virtual uint64_t refreshPeriodTicks() const = 0;
};

/// The compositor's blanks where an adapter drives the monitor and the compositor's flush blocks, else a timer's at the
/// monitor's rate. Finding out may take four refresh periods.
std::unique_ptr<TimingSource> createTimingSource(const MonitorOutputInfo& output);

/// Evenly spaced blanks at that rate, or at the usual one if it is not positive.
std::unique_ptr<TimingSource> createTimerTimingSource(double refreshRate);

} // namespace Tollerwyn::Platform
