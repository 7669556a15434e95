/*
 * Keeps a copy of the host transport's state, running or not and where, and passes changes on to
 * the listeners while holding lock_. The first listener registers the object with the source, and
 * the last one to go takes it off again. A new listener is told the stored state under the same
 * lock as its entry in the list, so no change falls between the two.
 */
#include "base/transport.h"

#include "base/lock.h"
#include "base/pointer_array.h"
#include "morvelt/implements.h"

#include <cmath>

namespace Tollerwyn {

namespace {

constexpr double kTickPeriod = 0.02;
constexpr double kSamePosition = 1e-7;

/// Passes the calls of the host's transport on to any number of listeners.
class PeriodicValueNotifier final : public Implements<IHostTransport>, ITransportCallback, IPositionCallback {
public:
    PeriodicValueNotifier(IPtr<IHostTransportSource> source, IPtr<IHostTimeMapping> mapping)
        : source_(std::move(source)), mapping_(std::move(mapping))
    {}

    ~PeriodicValueNotifier() override
    {
        if (!listeners_.empty())
            leaveSource();
    }

    bool addListener(IHostTransportListener* listener) override
    {
        const FGuard membership(membershipLock_);
        if (!listener || containsValue(listeners_, listener))
            return false;
        // Comes first because the stored state is stale while nobody listens. A host call that
        // arrives after it updates the members that are told below.
        if (listeners_.empty())
            joinSource();
        const FGuard guard(lock_);
        listeners_.push_back(listener);
        listener->locate(position_);
        running_ ? listener->start(position_, 0.0) : listener->stop(position_);
        return true;
    }

    bool removeListener(IHostTransportListener* listener) override
    {
        const FGuard membership(membershipLock_);
        // The guard ends with this statement, so leaveSource() below calls the source without
        // lock_.
        if (const FGuard guard(lock_); !removeValue(listeners_, listener))
            return false;
        if (listeners_.empty())
            leaveSource();
        return true;
    }

    double mapTime(double secondPosition) override
    {
        return mapping_ ? mapping_->mapTime(secondPosition) : secondPosition;
    }

private:
    /// Reads the source's state, again if a call of the host came in between.
    void joinSource()
    {
        source_->addTransportCallback(this);
        source_->addPositionCallback(this);
        // A host call that arrives between the reads and the lock raises changes_, say from 7 to
        // 8, and may be newer than what was read here; the state is then read again. Registering
        // first ensures that such a call is noticed.
        for (;;) {
            const uint64_t changesBefore = changes_;
            const bool running = source_->isRunning();
            const double position = source_->position();
            const FGuard guard(lock_);
            if (changes_ == changesBefore) {
                running_ = running;
                position_ = anchor_ = position;
                return;
            }
        }
    }

    void leaveSource()
    {
        source_->removePositionCallback(this);
        source_->removeTransportCallback(this);
    }

    void started() override
    {
        const FGuard guard(lock_);
        ++changes_;
        running_ = true;
        // The two differ if positionChanged() moved a stopped transport. Located at 10, then moved
        // to 12, it is set back to 10 before the listeners hear start(10, 0).
        if (std::abs(anchor_ - position_) > kSamePosition)
            moveTo(anchor_);
        tell(&IHostTransportListener::start, position_, 0.0);
    }

    void stopped() override
    {
        const FGuard guard(lock_);
        ++changes_;
        // The next start resumes where playback stopped, not where it was last located.
        anchor_ = position_;
        running_ = false;
        tell(&IHostTransportListener::stop, position_);
    }

    void located(double position) override
    {
        const FGuard guard(lock_);
        anchor_ = position;
        moveTo(position);
    }

    void running(double position, double secondPosition, double referenceTime) override
    {
        const FGuard guard(lock_);
        // Leaves changes_ alone, so a mere tick does not send joinSource() round again.
        position_ = position;
        tell(&IHostTransportListener::running, position, secondPosition, referenceTime);
    }

    double period() override { return kTickPeriod; }

    void positionChanged(double position) override
    {
        const FGuard guard(lock_);
        // While the transport runs, the position comes from running() and located() instead.
        if (!running_)
            moveTo(position);
    }

    void moveTo(double position)
    {
        ++changes_;
        position_ = position;
        tell(&IHostTransportListener::locate, position);
    }

    // Times is deduced from the arguments as well, so a literal must be written 0.0; a plain 0
    // would not compile.
    template <class... Times>
    void tell(void (IHostTransportListener::*operation)(Times...), Times... times)
    {
        for (IHostTransportListener* listener : listeners_)
            guarded([&] { (listener->*operation)(times...); });
    }

    const IPtr<IHostTransportSource> source_;
    const IPtr<IHostTimeMapping> mapping_;

    // Lock order: membershipLock_, whatever the host holds while it calls back, lock_. So the source is never called
    // under lock_. The list changes only under both.
    FLock membershipLock_;
    FLock lock_;
    PointerArray<IHostTransportListener> listeners_;
    double position_ = 0.0; ///< The last one told.
    double anchor_ = 0.0;   ///< Where the next start begins.
    bool running_ = false;
    // Atomic because joinSource() reads it before it takes lock_.
    std::atomic<uint64_t> changes_{0};
};

} // namespace

IPtr<IHostTransport> createPeriodicValueNotifier(IPtr<IHostTransportSource> source, IPtr<IHostTimeMapping> mapping)
{
    return makeObject<PeriodicValueNotifier>(std::move(source), std::move(mapping));
}

} // namespace Tollerwyn
