#pragma once

#include "base/object.h"
#include "base/pointer_array.h"
#include "engine/source/module/services/time_event.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Tollerwyn::Video {

/// Called with no lock of the activity state held, so it may change the activity state and take any lock. Each listener
/// hears the changes in the order in which they were made: on the thread that made the change, unless another thread
/// is telling changes then, which tells this one after its own and lets the thread that made it go on at once.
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
    void activate();
    void deactivate();
    bool isActive() const { return active_; }
    bool isTransportRunning() const { return runningTransports_ > 0; }
    /// Busy means scrubbing.
    bool isPlaybackBusy() const { return playbackBusy_; }
    void setPlaybackBusy(bool busy) { playbackBusy_ = busy; }
    bool isIdle() const
    {
        const bool idle = !isActive() || (!isTransportRunning() && !isPlaybackBusy());
        if (!idle)
            ++busyAnswers_;
        return idle;
    }
    /// How often isIdle() has answered no: background work that asks is held back. Nothing in the module calls it.
    uint64_t busyAnswers() const { return busyAnswers_; }

    /// A listener begins to show video. The first to show activates video for all; a later one is told alone, unless
    /// video was inactive, as it is while a player is suspended: then it activates video for all.
    void beginShowing(IActivityListener& listener);
    /// While others still show video, only the listener is told that it is inactive; the last deactivates video for
    /// all. So one player's end, or the end of a render, does not freeze the views of the others.
    void endShowing(IActivityListener& listener);

    /// Borrowed. One that is added twice is listed twice.
    void addListener(IActivityListener* listener);
    /// Once it returns, no other thread is calling the listener, and none will: it may then be destroyed. It no longer
    /// counts as showing video.
    void removeListener(IActivityListener* listener);
    /// How many threads wait in removeListener() for a call of their listener to end. Nothing in the module calls it.
    int32_t waitingRemovals() const;

    /// Counts the starts and stops of all clocks.
    void onTimeEvent(const TimeEvent& event) override;

private:
    /// One listener to be told of one change.
    struct Telling {
        IActivityListener* listener;
        bool active;
    };

    /// The caller holds the lock; it is let go while the listeners are told.
    void setActive(bool active, std::unique_lock<std::mutex>& guard);
    void tell(IActivityListener* listener, bool active, std::unique_lock<std::mutex>& guard);
    /// Tells the changes queued, unless another thread, or an outer call on this one, is telling them.
    void tellQueued(std::unique_lock<std::mutex>& guard);

    std::atomic<bool> active_{false};
    std::atomic<bool> playbackBusy_{false};
    std::atomic<int32_t> runningTransports_{0};
    mutable std::atomic<uint64_t> busyAnswers_{0};

    /// A leaf: never held while a listener is called. The active flag changes under it, so that the changes are queued
    /// in the order in which they were made.
    mutable std::mutex mutex_;
    /// Signalled when a listener's call ends.
    std::condition_variable callEnded_;
    PointerArray<IActivityListener> listeners_;
    std::vector<IActivityListener*> showing_;
    std::deque<Telling> queued_;
    /// The thread that tells the queued changes, while one does.
    std::optional<std::thread::id> teller_;
    /// The listener that the teller is calling.
    IActivityListener* calling_ = nullptr;
    int32_t waitingRemovals_ = 0;
};

} // namespace Tollerwyn::Video
