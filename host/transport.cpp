/*
 * Keeps a playhead as a position and the time at which it was there, and tells the callbacks of
 * each change. Public calls hold the event mutex from the change to the last callback, and the
 * state mutex only for a moment to read or replace the state. In Timed mode a thread reports the
 * running position every 20 ms or so; in Manual mode only the owner's ticks move it.
 */
#include "host/transport.h"

#include "platform/clock.h"

namespace Tollerwyn::Host {

namespace {
constexpr std::chrono::milliseconds kTickPeriod(20);
}

Transport::Transport(Ticks ticks) : ticks_(ticks) {}

Transport::~Transport()
{
    {
        // Set under the lock, so that the ticker cannot test it, miss the change and then sleep
        // through the notification.
        const std::lock_guard lock(stateMutex_);
        ending_ = true;
    }
    stateChanged_.notify_all();
    if (ticker_.joinable())
        ticker_.join();
}

void Transport::start()
{
    const std::lock_guard lock(eventMutex_);
    const State before = state();
    if (before.running)
        return;
    // Callbacks hear this while isRunning() still answers false; the state changes after the last
    // of them.
    for (ITransportCallback* callback : callbacks_)
        callback->started();
    setState({true, before.position, Platform::millisecondTimerSeconds()});
    tickNow();
    // The thread is made once and kept through stops; a later start wakes it through setState.
    if (ticks_ == Ticks::Timed && !ticker_.joinable())
        ticker_ = std::thread([this] { runTicks(); });
}

void Transport::stop()
{
    const std::lock_guard lock(eventMutex_);
    if (!isRunning())
        return;
    // Read while still running, since a stopped state no longer advances. Started at position 2 at
    // time 10 and stopped at time 13, it gives 5.
    const double reached = position();
    setState({false, reached});
    for (ITransportCallback* callback : callbacks_) {
        callback->stopped();
        callback->located(reached);
    }
}

void Transport::locate(double position)
{
    const std::lock_guard lock(eventMutex_);
    setState({isRunning(), position, Platform::millisecondTimerSeconds()});
    for (ITransportCallback* callback : callbacks_)
        callback->located(position);
    // Does nothing while stopped, because tick() returns early then.
    tickNow();
}

void Transport::tick(double position, double referenceTime)
{
    const std::lock_guard lock(eventMutex_);
    if (!isRunning())
        return;
    setState({true, position, referenceTime});
    for (ITransportCallback* callback : callbacks_)
        callback->running(position, position, referenceTime);
}

bool Transport::isRunning()
{
    return state().running;
}

double Transport::position()
{
    const State now = state();
    return ticks_ == Ticks::Timed ? now.positionAt(Platform::millisecondTimerSeconds()) : now.position;
}

void Transport::addTransportCallback(ITransportCallback* callback)
{
    const std::lock_guard lock(eventMutex_);
    callbacks_.push_back(callback);
}

void Transport::removeTransportCallback(ITransportCallback* callback)
{
    const std::lock_guard lock(eventMutex_);
    std::erase(callbacks_, callback);
}

Transport::State Transport::state()
{
    const std::lock_guard lock(stateMutex_);
    return state_;
}

void Transport::setState(const State& state)
{
    const std::lock_guard lock(stateMutex_);
    // Notifying before the assignment is fine: the ticker needs this mutex to wake, so it sees the
    // new state.
    if (state.running && !state_.running)
        stateChanged_.notify_all();
    state_ = state;
}

void Transport::tickNow()
{
    if (ticks_ == Ticks::Manual)
        return;
    // Held from reading the position to reporting it, or a locate() in between would be
    // overwritten with the old place. tick() and some callers lock it too, so it must be
    // recursive.
    const std::lock_guard lock(eventMutex_);
    const double now = Platform::millisecondTimerSeconds();
    tick(state().positionAt(now), now);
}

void Transport::runTicks()
{
    for (;;) {
        {
            std::unique_lock lock(stateMutex_);
            stateChanged_.wait(lock, [this] { return ending_ || state_.running; });
            // Sleeps one period, unless the transport is ending. The lock is dropped before the
            // tick, which takes the event mutex first.
            if (stateChanged_.wait_for(lock, kTickPeriod, [this] { return ending_; }))
                return;
        }
        tickNow();
    }
}

} // namespace Tollerwyn::Host
