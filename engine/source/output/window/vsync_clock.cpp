/*
 * Turns a monitor's reported blanks into an evenly spaced sequence and tells a listener of those
 * still ahead. Callers post or withdraw a numbered request under the mutex; the clock's thread
 * sleeps until it sees a number it has not served, then follows the timing source while that
 * number stands. One condition variable serves both that thread and callers waiting for a blank,
 * so notifications go to all waiters.
 */
#include "engine/source/output/window/vsync_clock.h"

#include "platform/clock.h"

#include <utility>

namespace Tollerwyn::Video {

namespace {

constexpr int32_t kDisciplineIntervalMs = 500;

// The bound rate comes first, then the source's own figure, then the usual rate. At 10,000,000
// ticks a second, 50 Hz gives 200,000 ticks.
uint64_t periodTicks(double refreshRate, const Platform::TimingSource& timing)
{
    const auto frequency = static_cast<double>(Platform::performanceFrequency());
    if (refreshRate > 0)
        return static_cast<uint64_t>(frequency / refreshRate);
    const uint64_t reported = timing.refreshPeriodTicks();
    return reported != 0 ? reported : static_cast<uint64_t>(frequency / Platform::kUsualRefreshRate);
}

} // namespace

VsyncClock::VsyncClock(DisplayAccess display) : display_(std::move(display))
{
    setPriority(Base::Thread::PriorityLevel::Highest);
    FThread::start();
}

VsyncClock::~VsyncClock()
{
    {
        const std::lock_guard lock(mutex_);
        // The request must go too: the thread ends only when its wait returns none.
        request_.reset();
        exiting_ = true;
    }
    changed_.notify_all();
    waitForEnd();
}

bool VsyncClock::bind(void* monitor, IVsyncListener* listener)
{
    const std::optional<Platform::MonitorOutputInfo> found = display_.findOutput(monitor);
    const std::lock_guard lock(mutex_);
    // Repeating the same binding leaves the request alone, so ticking goes on unbroken.
    if (!found || !output_ || monitor != monitor_ || listener != listener_ ||
        found->refreshRate != output_->refreshRate || found->adapterLuid != output_->adapterLuid)
        request_.reset();
    output_ = found;
    monitor_ = monitor;
    listener_ = listener;
    return found.has_value();
}

bool VsyncClock::stop()
{
    const std::lock_guard lock(mutex_);
    request_.reset();
    return std::exchange(output_, std::nullopt).has_value();
}

bool VsyncClock::requestTick()
{
    const std::lock_guard lock(mutex_);
    if (!output_ || request_)
        return false;
    // Numbers start at 1, so the first differs from the 0 that the thread starts with. The copies
    // of output and listener let the thread work without the mutex.
    request_ = {++requestCount_, *output_, listener_};
    changed_.notify_all();
    return true;
}

bool VsyncClock::cancelTick()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(request_, std::nullopt).has_value();
}

bool VsyncClock::isTicking() const
{
    const std::lock_guard lock(mutex_);
    return request_.has_value();
}

bool VsyncClock::isOnMonitor(void* monitor) const
{
    const std::lock_guard lock(mutex_);
    // Unbinding leaves monitor_ set, so output_ has to be tested as well.
    return output_ && monitor == monitor_;
}

std::optional<Platform::MonitorOutputInfo> VsyncClock::output() const
{
    const std::lock_guard lock(mutex_);
    return output_;
}

double VsyncClock::toSeconds(uint64_t ticks, bool disciplined) const
{
    return disciplined ? timebase_.toSeconds(ticks) : timebase_.rawSeconds(ticks);
}

uint32_t VsyncClock::blankCount() const
{
    const std::lock_guard lock(mutex_);
    return blankCount_;
}

bool VsyncClock::waitForBlank(uint32_t timeoutMs, uint32_t token)
{
    std::unique_lock lock(mutex_);
    return output_ &&
           changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return blankCount_ != token; });
}

uint32_t VsyncClock::run()
{
    std::unique_ptr<Platform::TimingSource> timing;
    Request served{};
    while (const std::optional<Request> request = waitForRequestAfter(served.number)) {
        // Choosing a source takes several blanks, so it is kept.
        if (!timing || request->output.refreshRate != served.output.refreshRate ||
            request->output.adapterLuid != served.output.adapterLuid)
            timing = display_.createTiming(request->output);
        // Noted even if no source could be made, so that the thread waits for a newer number
        // instead of retrying this one in a loop.
        served = *request;
        if (timing)
            serve(served, *timing);
    }
    return 0;
}

std::optional<VsyncClock::Request> VsyncClock::waitForRequestAfter(uint64_t served)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return exiting_ || (request_ && request_->number != served); });
    return request_;
}

/// Until the request is withdrawn or the source fails.
void VsyncClock::serve(const Request& request, Platform::TimingSource& timing)
{
    if (!timing.readTiming())
        return;
    const uint64_t period = periodTicks(request.output.refreshRate, timing);
    uint64_t last = timing.vblankTicks();
    timebase_.calibrate();
    while (isCurrent(request) && timing.flush() && timing.readTiming()) {
        const uint64_t reported = timing.vblankTicks();
        // With a period of 200,000, a report less than 100,000 after the last is taken for the
        // same blank. One from 100,000 to 300,000 after it counts as exactly 200,000, which evens
        // out jitter. A later one means that blanks were missed, and the sequence goes on from the
        // report itself.
        if (reported <= last || reported < last + period / 2)
            continue;
        last = reported > last + 3 * period / 2 ? reported : last + period;
        // A blank already past is not delivered, but it has still moved the sequence on.
        if (const auto current = static_cast<uint64_t>(Platform::performanceCounter()); current < last) {
            deliver(request, current, last + period);
            timebase_.discipline(current, timebase_.ticksForMilliseconds(kDisciplineIntervalMs));
        }
    }
}

bool VsyncClock::isCurrent(const Request& request) const
{
    const std::lock_guard lock(mutex_);
    return request_ && request_->number == request.number;
}

void VsyncClock::deliver(const Request& request, uint64_t currentTicks, uint64_t nextTicks)
{
    if (!isCurrent(request))
        return;
    {
        const std::lock_guard lock(mutex_);
        ++blankCount_;
    }
    changed_.notify_all();
    // Called without the mutex, since the listener may want a lock under which another thread is
    // calling this clock.
    if (request.listener)
        request.listener->onVsync(*this, currentTicks, nextTicks);
}

} // namespace Tollerwyn::Video
