#pragma once

// Kept for hosts; nothing in the module calls it.

#include "base/semaphore.h"

#include <atomic>

namespace Tollerwyn::Video {

/// How long a thread spins at a barrier before it blocks, in nanoseconds: so much for each party, within two bounds.
struct SpinTime {
    int64_t least = 0;
    int64_t most = 0;
    int64_t perParty = 0;
};
inline constexpr SpinTime kSpinForever{INT64_MAX, INT64_MAX};

/// Holds threads back until all parties have arrived, any number of times. Unless told to spin it blocks at once.
class SemaphoreBarrier {
public:
    explicit SemaphoreBarrier(uint32_t parties, SpinTime spin = {});

    void wait();

private:
    const uint32_t parties_;
    const int64_t spinNanoseconds_;
    std::atomic<uint32_t> arrived_{0};
    /// Rounds take turns with the semaphores, so that a fast thread cannot use up the count of a slow one.
    std::atomic<uint32_t> phase_{0};
    Base::Thread::Semaphore semaphores_[2];
};

} // namespace Tollerwyn::Video
