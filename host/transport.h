#pragma once

#include "morvelt/host_transport.h"
#include "morvelt/implements.h"
#include "platform/recursive_mutex.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Tollerwyn::Host {

/// The playhead. In a real host the audio engine drives it; here it follows the millisecond timer.
class Transport final : public Implements<IHostTransportSource> {
public:
    /// Who sends the ticks while it runs: a thread of its own, or the owner through `tick`.
    enum class Ticks { Timed, Manual };

    explicit Transport(Ticks ticks = Ticks::Timed);
    ~Transport() override;

    void start();
    /// The playhead stays where it was stopped.
    void stop();
    /// A running transport goes on from there.
    void locate(double position);
    /// Reports that the playhead is at `position` at `referenceTime`, in seconds of the millisecond timer.
    void tick(double position, double referenceTime);

    bool isRunning() override;
    double position() override;
    void addPositionCallback(IPositionCallback*) override {}
    void removePositionCallback(IPositionCallback*) override {}
    void addTransportCallback(ITransportCallback* callback) override;
    void removeTransportCallback(ITransportCallback* callback) override;

private:
    /// While running, the playhead was at `position` at `time`.
    struct State {
        bool running = false;
        double position = 0;
        double time = 0;

        double positionAt(double now) const { return running ? position + now - time : position; }
    };

    State state();
    void setState(const State& state);
    void tickNow();
    void runTicks();

    const Ticks ticks_;
    /// Held while callbacks run, so that events arrive in order. Taken before `stateMutex_`.
    Platform::RecursiveMutex eventMutex_;
    std::vector<ITransportCallback*> callbacks_;
    std::mutex stateMutex_;
    std::condition_variable stateChanged_;
    State state_;
    bool ending_ = false;
    std::thread ticker_;
};

} // namespace Tollerwyn::Host
