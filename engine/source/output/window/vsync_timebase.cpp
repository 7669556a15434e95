/*
 * Converts performance counter ticks to seconds on the millisecond timer's scale along a straight
 * line, given by a base point on both clocks and a slope. A correlator supplies paired readings of
 * the two clocks, each with a bound on its error. Calibration adopts such a reading outright;
 * later corrections start from the current estimate and change only the slope, so times do not
 * jump unless the gap is too large for drift.
 */
#include "engine/source/output/window/vsync_timebase.h"

#include "platform/clock.h"

#include <cmath>
#include <cstdlib>

namespace Tollerwyn::Video {

namespace {

using Platform::performanceCounter;

constexpr uint64_t kUnitsPerMillisecond = 10'000;
constexpr double kUnitsPerSecond = 1e7;
constexpr double kSecondsToConverge = 4.0;
/// More than this is no drift: the timer has wrapped, or the system has slept.
constexpr double kLargestDrift = 1.0;
constexpr int kCalibrationAttempts = 50;

/// Catches the moment at which the timer steps.
class MillisecondTimerCorrelator final : public TimerCorrelator {
public:
    ClockSample sample() override
    {
        const int64_t start = performanceCounter();
        const uint32_t first = Platform::millisecondTimer();
        for (int64_t beforeStep = start;;) {
            const int64_t ticks = performanceCounter();
            const uint32_t timer = Platform::millisecondTimer();
            const bool stepped = timer != first;
            if (stepped || ticks - start > ticksPerMillisecond()) {
                // The step fell after the previous counter reading, so the error is bounded from
                // there. Without a step the span from the start is given, which is over a
                // millisecond and so refused by isPrecise.
                const int64_t uncertainty = performanceCounter() - (stepped ? beforeStep : start);
                return {timer * kUnitsPerMillisecond, static_cast<uint64_t>(ticks), uncertainty};
            }
            beforeStep = ticks;
        }
    }

private:
    Platform::FineTimerResolution resolution_;
};

/// Reads the interrupt time, which needs no spinning, and takes off its distance from the timer.
class InterruptTimeCorrelator final : public TimerCorrelator {
public:
    InterruptTimeCorrelator()
    {
        constexpr int kPairs = 20;
        MillisecondTimerCorrelator timer;
        for (int i = 0; i < kPairs; ++i) {
            const uint64_t step = timer.sample().time;
            const auto distance = static_cast<int64_t>(interruptTime() - step);
            // The first distance is taken whatever its size, since none could be smaller than the
            // initial zero.
            if (i == 0 || std::abs(distance) < std::abs(offset_))
                offset_ = distance;
        }
    }

    ClockSample sample() override
    {
        const int64_t before = performanceCounter();
        const uint64_t time = interruptTime() - offset_;
        return {time, static_cast<uint64_t>(before), performanceCounter() - before};
    }

private:
    static uint64_t interruptTime() { return Platform::preciseInterruptTime().value_or(0); }

    int64_t offset_ = 0;
};

double secondsOf(uint64_t time)
{
    return static_cast<double>(time) / kUnitsPerSecond;
}

} // namespace

std::unique_ptr<TimerCorrelator> TimerCorrelator::create(Mode mode)
{
    if (mode != Mode::MillisecondTimer && Platform::preciseInterruptTime())
        return std::make_unique<InterruptTimeCorrelator>();
    return mode == Mode::InterruptTime ? nullptr : std::make_unique<MillisecondTimerCorrelator>();
}

int64_t TimerCorrelator::frequency() const
{
    return Platform::performanceFrequency();
}

void VsyncTimebase::calibrate()
{
    // A timer that never steps finely gives a rough start, rather than a thread that spins for ever.
    ClockSample sample = correlator_->sample();
    for (int attempt = 1; attempt < kCalibrationAttempts && !isPrecise(sample); ++attempt)
        sample = correlator_->sample();
    // With the sample's own time as the start, the slope comes out as 1.
    rebase(sample, secondsOf(sample.time));
}

void VsyncTimebase::discipline(uint64_t nowTicks, uint64_t minIntervalTicks)
{
    if (nowTicks < lastSampleTicks_ + minIntervalTicks)
        return;
    const ClockSample sample = correlator_->sample();
    // An imprecise sample leaves lastSampleTicks_ alone, so the next call may try again without
    // waiting out the interval.
    if (!isPrecise(sample))
        return;
    const double estimate = toSeconds(sample.ticks);
    const double measured = secondsOf(sample.time);
    rebase(sample, std::abs(measured - estimate) > kLargestDrift ? measured : estimate);
}

uint64_t VsyncTimebase::ticksForMilliseconds(int32_t milliseconds) const
{
    return static_cast<uint64_t>(milliseconds * correlator_->ticksPerMillisecond());
}

double VsyncTimebase::timeToCounterSeconds(uint64_t time) const
{
    // The inverse of toSeconds. The slope cannot be zero: a drift of at most one second, spread
    // over four, keeps it between 0.75 and 1.25.
    return (secondsOf(time) - baseTime_) / slope_ + baseCounter_;
}

double VsyncTimebase::rawSeconds(uint64_t ticks) const
{
    return static_cast<double>(ticks) / static_cast<double>(correlator_->frequency());
}

bool VsyncTimebase::isPrecise(const ClockSample& sample) const
{
    // At 10,000,000 ticks a second the limit is 5,000 ticks, half a millisecond.
    return sample.uncertainty <= correlator_->ticksPerMillisecond() / 2;
}

void VsyncTimebase::rebase(const ClockSample& sample, double time)
{
    lastSampleTicks_ = sample.ticks;
    baseTime_ = time;
    baseCounter_ = rawSeconds(sample.ticks);
    // If the mapping says 9.996 s where the timer says 10.000, the slope is 1 + 0.004 / 4 = 1.001.
    // Four counter seconds later the mapping gives 9.996 + 4.004 = 14.000 and so meets the timer.
    slope_ = 1.0 + (secondsOf(sample.time) - time) / kSecondsToConverge;
}

} // namespace Tollerwyn::Video
