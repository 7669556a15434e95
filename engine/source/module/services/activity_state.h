#pragma once

#include "base/lock.h"
#include "base/object.h"
#include "base/pointer_array.h"
#include "engine/source/module/services/time_event.h"

#include <condition_variable>
#include <thread>
#include <vector>

namespace Tollerwyn::Video {

/// Called on the thread that made the change, with no lock of the activity state held.
struct IActivityListener {
    virtual void activated() = 0;
    virtual void deactivated() = 0;

protected:
    ~IActivityListener() = default;
};

/// What playback is doing, for background work that must keep out of its way. Any thread may use it.
class ActivityState final : public FObject, public ITimeEventListener {
public:
    /// The one of the process, borrowed. Null once the module is being unloaded, or if it is not to be made.
    static ActivityState* instance(bool create = true);

    /// The listeners are told only if the state changes.
    void activate() { setActive(true); }
    void deactivate() { setActive(false); }
    bool isActive() const { return active_; }
    bool isTransportRunning() const { return runningTransports_ > 0; }
    /// Busy means scrubbing.
    bool isPlaybackBusy() const { return playbackBusy_; }
    void setPlaybackBusy(bool busy) { playbackBusy_ = busy; }
    bool isIdle() const { return !isActive() || (!isTransportRunning() && !isPlaybackBusy()); }

    /// Borrowed. One that is added twice is listed twice.
    void addListener(IActivityListener* listener);
    /// Once it returns, no other thread is calling the listener, and none will: it may then be destroyed.
    void removeListener(IActivityListener* listener);

    /// Counts the starts and stops of all clocks.
    void onTimeEvent(const TimeEvent& event) override;

private:
    void setActive(bool active);

    std::atomic<bool> active_{false};
    std::atomic<bool> playbackBusy_{false};
    std::atomic<int32_t> runningTransports_{0};
    /// A listener being told of a change, by a thread.
    struct Call {
        std::thread::id thread;
        IActivityListener* listener;
    };

    FLock lock_;
    PointerArray<IActivityListener> listeners_;
    std::vector<Call> calls_;
    std::condition_variable_any callEnded_;
};

} // namespace Tollerwyn::Video
