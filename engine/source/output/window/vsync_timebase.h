#pragma once

#include <cstdint>
#include <memory>

namespace Tollerwyn::Video {

/// One moment on two clocks.
struct ClockSample {
    /// On the millisecond timer's scale, in units of 100 ns.
    uint64_t time = 0;
    /// The performance counter, and by how many of its ticks it may be off.
    uint64_t ticks = 0;
    int64_t uncertainty = 0;
};

/// Relates the performance counter to the millisecond timer.
class TimerCorrelator {
public:
    enum class Mode { Best, MillisecondTimer, InterruptTime };

    /// Null for InterruptTime on a system without a precise one.
    static std::unique_ptr<TimerCorrelator> create(Mode mode);
    virtual ~TimerCorrelator() = default;

    /// Counter ticks per second.
    virtual int64_t frequency() const;
    /// May spin for a millisecond.
    virtual ClockSample sample() = 0;

    int64_t ticksPerMillisecond() const { return (frequency() + 500) / 1000; }
};

/// Maps counter ticks to seconds of the millisecond timer, which the transport uses, without that timer's steps.
class VsyncTimebase {
public:
    explicit VsyncTimebase(std::unique_ptr<TimerCorrelator> correlator) : correlator_(std::move(correlator)) {}

    /// Starts afresh.
    void calibrate();
    /// Bends the mapping so that it meets the timer four seconds on, unless the last sample is too recent.
    void discipline(uint64_t nowTicks, uint64_t minIntervalTicks);

    uint64_t ticksForMilliseconds(int32_t milliseconds) const;
    double toSeconds(uint64_t ticks) const { return (rawSeconds(ticks) - baseCounter_) * slope_ + baseTime_; }
    double timeToCounterSeconds(uint64_t time) const;
    double rawSeconds(uint64_t ticks) const;

private:
    bool isPrecise(const ClockSample& sample) const;
    /// Continues from `time` at the sample's ticks.
    void rebase(const ClockSample& sample, double time);

    const std::unique_ptr<TimerCorrelator> correlator_;
    uint64_t lastSampleTicks_ = 0;
    double baseTime_ = 0;
    double baseCounter_ = 0;
    double slope_ = 1;
};

} // namespace Tollerwyn::Video
