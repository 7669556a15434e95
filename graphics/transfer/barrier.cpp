/*
 * Makes threads wait for each other in rounds: the last to arrive releases the rest through one of
 * two semaphores, and the phase then switches to the other.
 */
#include "graphics/transfer/barrier.h"

#include "graphics/transfer/timing.h"

#include <algorithm>

namespace Tollerwyn::Video {

SemaphoreBarrier::SemaphoreBarrier(uint32_t parties, SpinTime spin)
    : parties_(parties), spinNanoseconds_(std::min(std::max(spin.perParty * parties, spin.least), spin.most))
{}

void SemaphoreBarrier::wait()
{
    const uint32_t phase = phase_;
    if (++arrived_ == parties_) {
        // Reset before the release, because a released thread may arrive for the next round at
        // once.
        arrived_ = 0;
        semaphores_[phase].release(static_cast<int32_t>(parties_ - 1));
        phase_ = 1 - phase;
        return;
    }
    if (spinNanoseconds_ > 0) {
        const int64_t start = CycleClock::nanoseconds();
        while (phase_ == phase && CycleClock::nanoseconds() - start < spinNanoseconds_)
            __builtin_ia32_pause();
    }
    // Needed even after a spin that saw the phase change: it takes this thread's share of the
    // release, which would otherwise let a later round through early.
    semaphores_[phase].wait();
    // The last to arrive may not have got that far yet.
    uint32_t expected = phase;
    phase_.compare_exchange_strong(expected, 1 - phase);
}

} // namespace Tollerwyn::Video
