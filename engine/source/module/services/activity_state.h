#pragma once

#include "base/object.h"
#include "engine/source/module/services/time_event.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Tollerwyn::Video {

/// Called with no lock of the activity state held, so it may change the activity state and take any lock. It is called
/// on the thread that made the change, before that thread's call returns. Changes made on several threads at once reach
/// a listener on those threads at once, and not always in the order in which they were made, and a change that its own
/// call makes reaches it within that call: a listener that follows the state asks ActivityState::isActiveFor() in each
/// call, under the lock that orders its calls, and ignores a call that the answer contradicts.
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
    /// Whether the listener is to be active now: video is active, and the listener has not since been told alone that
    /// it no longer shows video.
    bool isActiveFor(const IActivityListener& listener) const;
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

    /// Borrowed. One that is added twice is listed twice, and told twice. It hears only the changes made after it was
    /// added.
    void addListener(IActivityListener* listener);
    /// Once it returns, no other thread is calling the listener, and none will, not even of a change made before: it
    /// may then be destroyed, and another added at its address. It no longer counts as showing video.
    void removeListener(IActivityListener* listener);
    /// How many threads wait for a call of a listener on another thread to end, to remove it. Nothing in the module
    /// calls it.
    int32_t waitingForCalls() const;

    /// Counts the starts and stops of all clocks.
    void onTimeEvent(const TimeEvent& event) override;

private:
    /// One addition of a listener. A change is told to the entries that were listed when it was made, so that one
    /// removed, and another added at its address, do not hear each other's changes.
    struct Entry {
        IActivityListener* listener;
        bool isRemoved = false;
        /// The threads that are calling it, one for each call under way.
        std::vector<std::thread::id> callers;
    };
    using Entries = std::vector<std::shared_ptr<Entry>>;

    /// Under the lock. Only the caller that changes the flag gets the entries to tell: all of those listed now.
    Entries change(bool active);
    Entries entriesOf(const IActivityListener& listener) const;
    /// Tells each of the entries, on this thread and without the lock.
    void tell(const Entries& entries, bool active);

    std::atomic<bool> active_{false};
    std::atomic<bool> playbackBusy_{false};
    std::atomic<int32_t> runningTransports_{0};
    mutable std::atomic<uint64_t> busyAnswers_{0};

    /// A leaf: never held while a listener is called. The active flag changes under it, with what each listener is to
    /// be, so that isActiveFor() answers as the latest change left them.
    mutable std::mutex mutex_;
    /// Signalled when a listener's call ends.
    std::condition_variable callEnded_;
    Entries listeners_;
    std::vector<IActivityListener*> showing_;
    /// Told alone that they no longer show video while others still do; until video changes for all.
    std::vector<const IActivityListener*> heldBack_;
    int32_t waitingForCalls_ = 0;
};

} // namespace Tollerwyn::Video
