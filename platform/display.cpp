/*
 * Imitates a monitor's vertical blanks with the performance counter: readTiming() picks the coming
 * blank and flush() sleeps until it has passed. Before the first reading the blank is 0, so
 * flush() returns at once.
 */
#include "platform/display.h"

#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace Tollerwyn::Platform {

namespace {

class TimerTimingSource final : public TimingSource {
public:
    // The period is cut to whole ticks: at 10,000,000 ticks a second, 60 Hz gives 166,666.
    explicit TimerTimingSource(double rate)
        : period_(static_cast<uint64_t>(static_cast<double>(performanceFrequency()) /
                                        (rate > 0 ? rate : kUsualRefreshRate)))
    {}

    bool flush() override
    {
        // A caller that drew past its blank does not wait, and so is in time for the one after.
        for (uint64_t now = performanceCounter(); now < blank_; now = performanceCounter()) {
            const double seconds = static_cast<double>(blank_ - now) / static_cast<double>(performanceFrequency());
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        }
        return true;
    }

    bool readTiming() override
    {
        // The next multiple of the period, strictly after now: with a period of 100, both 200 and
        // 250 give 300. Late readings therefore skip blanks without shifting the rhythm.
        blank_ = (static_cast<uint64_t>(performanceCounter()) / period_ + 1) * period_;
        return true;
    }

    uint64_t vblankTicks() const override { return blank_; }
    uint64_t refreshPeriodTicks() const override { return period_; }

private:
    uint64_t period_;
    uint64_t blank_ = 0;
};

} // namespace

std::unique_ptr<TimingSource> createTimerTimingSource(double refreshRate)
{
    return std::make_unique<TimerTimingSource>(refreshRate);
}

} // namespace Tollerwyn::Platform
