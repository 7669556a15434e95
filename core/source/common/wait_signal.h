#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <utility>

namespace Tollerwyn::Video {

/// Wakes one waiting thread. Both operations are called with the same lock held, which the waiter must hold only once.
class WaitSignal {
public:
    static constexpr int32_t kForever = -1;

    /// Gives up the lock while it waits. False if the time ran out before a signal.
    template <class Lock>
    bool wait(int32_t timeoutMs, Lock& lock)
    {
        waiting_ = true;
        const auto signalled = [this] { return !waiting_; };
        if (timeoutMs < 0)
            condition_.wait(lock, signalled);
        else
            condition_.wait_for(lock, std::chrono::milliseconds(timeoutMs), signalled);
        return !std::exchange(waiting_, false);
    }

    /// Lost if nobody is waiting.
    void signal()
    {
        if (std::exchange(waiting_, false))
            condition_.notify_one();
    }

private:
    std::condition_variable_any condition_;
    bool waiting_ = false;
};

} // namespace Tollerwyn::Video
