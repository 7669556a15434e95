#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Tollerwyn::Base::Thread {

/// As a time-out: no limit. Any negative value means the same.
inline constexpr int32_t kWaitForever = -1;

/// A counting semaphore. A waiter may destroy it as soon as its wait has returned.
class Semaphore {
public:
    explicit Semaphore(uint32_t initialCount = 0) { create(initialCount); }

    /// Starts afresh with that count, also after close().
    void create(uint32_t initialCount);
    /// Waits and releases fail from now on.
    void close();
    bool isValid() const;

    /// True if a count was taken.
    bool wait(int64_t timeoutMs = kWaitForever);
    /// False, with nothing changed, if the count is not positive or the sum would pass 2^31 - 1.
    bool release(int32_t count = 1);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int64_t count_ = 0;
    bool valid_ = false;
};

} // namespace Tollerwyn::Base::Thread
