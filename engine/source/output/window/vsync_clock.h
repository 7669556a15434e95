#pragma once

#include "base/thread.h"
#include "engine/source/output/window/vsync_timebase.h"
#include "platform/display.h"

#include <functional>

namespace Tollerwyn::Video {

class VsyncClock;

struct IVsyncListener {
    /// On the clock's thread, with none of its locks held: the counter now, and at the blank after the coming one.
    virtual void onVsync(VsyncClock& clock, uint64_t currentTicks, uint64_t nextTicks) = 0;

protected:
    ~IVsyncListener() = default;
};

/// Where a clock learns about monitors and their blanks.
struct DisplayAccess {
    std::function<std::optional<Platform::MonitorOutputInfo>(void*)> findOutput = Platform::findOutputForMonitor;
    std::function<std::unique_ptr<Platform::TimingSource>(const Platform::MonitorOutputInfo&)> createTiming =
        Platform::createTimingSource;
};

/// Follows the vertical blanks of one monitor on a thread of its own, and reports them as a steady sequence.
///
/// Only the destructor waits for that thread, so the rest may be called under a lock that the listener takes. In
/// return, a blank that is under way may still arrive after `stop` or `cancelTick`.
class VsyncClock final : private Base::Thread::FThread {
public:
    explicit VsyncClock(DisplayAccess display = {});
    ~VsyncClock() override;

    /// Binds the clock to a monitor; unless it, its rate and the listener are as before, ticking ends. False if no
    /// output drives the monitor. The listener may be null.
    bool bind(void* monitor, IVsyncListener* listener);
    /// Ends ticking and unbinds. This and the next two answer whether anything changed.
    bool stop();
    bool requestTick();
    bool cancelTick();

    bool isTicking() const;
    bool isOnMonitor(void* monitor) const;
    /// Empty while unbound.
    std::optional<Platform::MonitorOutputInfo> output() const;
    double refreshRate() const { return output().value_or(Platform::MonitorOutputInfo{}).refreshRate; }
    /// For the listener only: a disciplined time is on the millisecond timer's scale.
    double toSeconds(uint64_t ticks, bool disciplined) const;
    uint32_t blankCount() const;
    /// Whether the count came to differ from `token` in time.
    bool waitForBlank(uint32_t timeoutMs, uint32_t token);

private:
    /// One spell of ticking.
    struct Request {
        uint64_t number;
        Platform::MonitorOutputInfo output;
        IVsyncListener* listener;
    };

    uint32_t run() override;
    /// Empty when the thread is to end.
    std::optional<Request> waitForRequestAfter(uint64_t served);
    void serve(const Request& request, Platform::TimingSource& timing);
    bool isCurrent(const Request& request) const;
    void deliver(const Request& request, uint64_t currentTicks, uint64_t nextTicks);

    const DisplayAccess display_;
    VsyncTimebase timebase_{TimerCorrelator::create(TimerCorrelator::Mode::MillisecondTimer)};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Platform::MonitorOutputInfo> output_;
    void* monitor_ = nullptr;
    IVsyncListener* listener_ = nullptr;
    std::optional<Request> request_;
    uint64_t requestCount_ = 0;
    uint32_t blankCount_ = 0;
    bool exiting_ = false;
};

} // namespace Tollerwyn::Video
