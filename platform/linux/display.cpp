#include "platform/display.h"

namespace Tollerwyn::Platform {

std::optional<MonitorOutputInfo> findOutputForMonitor(void* monitor)
{
    if (!monitor)
        return std::nullopt;
    return MonitorOutputInfo{.refreshRate = kUsualRefreshRate};
}

std::unique_ptr<TimingSource> createTimingSource(double refreshRate)
{
    return createTimerTimingSource(refreshRate);
}

} // namespace Tollerwyn::Platform
