/*
 * Turns the calls of the host's transport into time events that carry a serial, and answers where
 * the playhead stands. VideoClock remembers the latest position and passes the calls on to
 * VideoClockCore while it is active. There, send() alters latest_, tells the listeners and then
 * copies it to announced_, which now() reads. at() and isRunning() read latest_, so they are
 * already up to date during an event. The locks are taken in the order lock_, listenerLock_,
 * stateLock_.
 */
#include "engine/source/playback/video_clock.h"

#include "base/lock.h"
#include "base/pointer_array.h"
#include "engine/source/playback/time_snapping.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {
namespace {

/// The time source: where the transport stands, and who is told when that changes.
class VideoClockCore final : public IFrameProvider {
public:
    explicit VideoClockCore(IHostTransport& transport) : transport_(transport) {}

    FrameRef now(double systemTime) override
    {
        const State state = read(announced_);
        FrameRef frame = state.frame;
        // Carries the last tick forward: with second position 10 at reference time 100 and a rate
        // of 2, system time 100.5 gives 11. After a locate or a stop nothing is added until the
        // next tick.
        const double elapsed = state.advancing ? (systemTime - frame.referenceTime) * rate_ : 0.0;
        frame.referenceTime = systemTime;
        frame.secondPosition += elapsed;
        if (frame.running)
            frame.position = transport_.mapTime(frame.secondPosition);
        return frame;
    }

    FrameRef at(double position) override
    {
        const FrameRef frame = read(latest_).frame;
        return {transport_.mapTime(position), position, 0.0, frame.serial, frame.running};
    }

    bool isRunning() override { return read(latest_).frame.running; }
    bool isActive() override { return active_; }

    void addListener(ITimeEventListener* listener) override
    {
        const FGuard guard(listenerLock_);
        if (!containsValue(listeners_, listener))
            listeners_.push_back(listener);
    }

    void removeListener(ITimeEventListener* listener) override
    {
        const FGuard guard(listenerLock_);
        std::erase(listeners_, listener);
    }

    void setRate(double rate) { rate_ = rate; }
    void setActive(bool active) { active_ = active; }

    void locate(double time)
    {
        send([&](State& state) {
            // snapUp() moves the time one step on, so 1.0 becomes 1.0000001, and at a rate of 2
            // the stored position is 2.0000002. The running flag is left alone; only the advance
            // ends until a tick brings a new reference time.
            state.frame.position = state.frame.secondPosition = snapUp(time) * rate_;
            state.frame.referenceTime = 0;
            state.advancing = false;
            ++state.frame.serial;
            return TimeEventType::Locate;
        });
    }

    void start()
    {
        // Does not mark the frame as running, since no positions for the run are known yet. The
        // first tick does that.
        send([](State& state) {
            ++state.frame.serial;
            return TimeEventType::Start;
        });
    }

    void stop()
    {
        send([](State& state) {
            // The positions stay as the last tick or locate stored them, without the time that has
            // passed since.
            state.frame.running = state.advancing = false;
            ++state.frame.serial;
            return TimeEventType::Stop;
        });
    }

    void refresh()
    {
        send([](State& state) {
            if (state.frame.running)
                return TimeEventType::None;
            ++state.frame.serial;
            return TimeEventType::Refresh;
        });
    }

    void tick(double position, double secondPosition, double referenceTime)
    {
        send([&](State& state) {
            const double rate = rate_;
            const uint64_t serial = state.frame.serial;
            state.frame = {position * rate, secondPosition * rate, referenceTime, serial, true};
            state.advancing = true;
            // Compares with the serial of the tick before and stores the present one. If start()
            // raises it from 4 to 5, the next tick is a FirstTick and the one after it a Tick. A
            // serial taken by nextSerial() during a run has the same effect.
            return std::exchange(lastRunningSerial_, serial) == serial ? TimeEventType::Tick : TimeEventType::FirstTick;
        });
    }

    uint64_t nextSerial()
    {
        uint64_t serial = 0;
        send([&](State& state) {
            serial = ++state.frame.serial;
            return TimeEventType::None;
        });
        return serial;
    }

private:
    struct State {
        FrameRef frame;
        /// Whether a tick has said when the positions held.
        bool advancing = false;
    };

    State read(const State& state)
    {
        const std::lock_guard guard(stateLock_);
        return state;
    }

    /// `change` alters the state and answers the type of the event, if there is to be one.
    template <class Change>
    void send(Change change)
    {
        // Held until the listeners have returned, which keeps events from several threads in
        // order. stateLock_ is released for the calls, so that a listener can ask for the time.
        const FGuard listening(listenerLock_);
        std::unique_lock guard(stateLock_);
        // Braces are evaluated from left to right, so change() has run before the frame is read,
        // and the event carries the new serial.
        const TimeEvent event{change(latest_), latest_.frame};
        guard.unlock();
        if (event.type != TimeEventType::None) {
            for (ITimeEventListener* listener : listeners_)
                listener->onTimeEvent(event);
        }
        guard.lock();
        announced_ = latest_;
    }

    IHostTransport& transport_;
    std::atomic<double> rate_{1.0};
    std::atomic<bool> active_{false};

    FLock listenerLock_; ///< Taken before stateLock_.
    PointerArray<ITimeEventListener> listeners_;

    std::mutex stateLock_;
    State latest_;
    /// What the listeners have heard. A window draws a still once for each serial, so it must not see one before the
    /// preload has been asked for its frame.
    State announced_;
    uint64_t lastRunningSerial_ = 0;
};

class VideoClock final : public IVideoClock, Implements<IHostTransportListener> {
public:
    explicit VideoClock(IHostTransport& transport) : transport_(&transport), core_(transport)
    {
        // Done in the body, when all members are built, because calls may arrive from here on. The
        // destructor likewise signs off before any member goes.
        transport_->addListener(this);
    }

    ~VideoClock() override { transport_->removeListener(this); }

    IFrameProvider& getCore() override { return core_; }
    void setRate(double rate) override { core_.setRate(rate); }
    // Leaves started_ as it is, and the next tick from the transport sets an active clock running
    // again.
    void stop() override { core_.stop(); }
    void refresh() override { core_.refresh(); }
    uint64_t nextSerial() override { return core_.nextSerial(); }

    void setActive(bool active) override
    {
        const FGuard guard(lock_);
        if (active) {
            // Catches up on what was only remembered: a Locate to the last position, then a Start
            // or a Stop. On leaving the inactive state, isActive() turns true after the listeners
            // have heard both.
            core_.locate(lastTime_);
            started_ ? core_.start() : core_.stop();
            core_.setActive(true);
        } else {
            // Cleared before the stop, so listeners of that Stop event already find the clock
            // inactive.
            core_.setActive(false);
            core_.stop();
        }
    }

private:
    void start(double position, double) override
    {
        const FGuard guard(lock_);
        lastTime_ = position;
        started_ = true;
        if (core_.isActive())
            core_.start();
    }

    void stop(double position) override
    {
        const FGuard guard(lock_);
        lastTime_ = position;
        started_ = false;
        if (core_.isActive())
            core_.stop();
    }

    void locate(double position) override
    {
        const FGuard guard(lock_);
        lastTime_ = position;
        if (core_.isActive())
            core_.locate(position);
    }

    void running(double position, double secondPosition, double referenceTime) override
    {
        const FGuard guard(lock_);
        lastTime_ = position;
        if (core_.isActive())
            core_.tick(position, secondPosition, referenceTime);
    }

    // Declared before core_, which keeps a plain reference to the transport, and therefore
    // destroyed after it.
    const IPtr<IHostTransport> transport_;
    VideoClockCore core_;
    FLock lock_; ///< Taken before the core's locks.
    double lastTime_ = 0;
    bool started_ = false;
};

} // namespace

std::unique_ptr<IVideoClock> createVideoClock(IHostTransport* transport)
{
    return transport ? std::make_unique<VideoClock>(*transport) : nullptr;
}

} // namespace Tollerwyn::Video
