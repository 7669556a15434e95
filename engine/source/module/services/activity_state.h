#pragma once

#include "base/lock.h"
#include "base/object.h"
#include "base/pointer_array.h"
#include "engine/source/module/services/time_event.h"

#include <vector>

namespace Tollerwyn::Video {

/// Called on the thread that made the change, with the activity state's change lock held and no other of its locks:
/// each listener hears the changes in the order in which they were made. A listener must not wait for a thread that
/// may be changing the activity state.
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
    bool isIdle() const { return !isActive() || (!isTransportRunning() && !isPlaybackBusy()); }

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

    /// Counts the starts and stops of all clocks.
    void onTimeEvent(const TimeEvent& event) override;

private:
    /// The caller holds the change lock.
    void setActive(bool active);
    void tell(IActivityListener* listener, bool active);
    bool isListed(IActivityListener* listener);

    std::atomic<bool> active_{false};
    std::atomic<bool> playbackBusy_{false};
    std::atomic<int32_t> runningTransports_{0};

    /// Held while a change is decided and while the listeners are told of it. Two threads that changed the state at
    /// once would otherwise have the listeners hear the changes crossed, and a player's clock would stay stopped while
    /// video is active. A removal waits for it, so no other thread is then calling the listener. Taken before `lock_`
    /// and before the listeners' locks.
    FLock changeLock_;
    std::vector<IActivityListener*> showing_; ///< Under the change lock.

    FLock lock_; ///< A leaf.
    PointerArray<IActivityListener> listeners_;
};

} // namespace Tollerwyn::Video
