#include "base/log.h"
#include "benchmarks/harness.h"

#include <atomic>

namespace Tollerwyn::Bench {

namespace {

constexpr int kCalls = 1 << 20;

/// A level byte of our own, so that the yardstick is the one comparison that a disabled call should cost.
std::atomic<LogLevel> ownMinimum{kLogNothing};
std::atomic<int> passed{0};

const bool registered = [] {
    compare("log/disabled-call", "one-comparison", atMost(1.5), [] {
        return Contest{[] {
                           // No target is installed, so nothing passes.
                           for (int i = 0; i < kCalls; ++i)
                               MORVELT_LOG(LogLevel::Fatal, "%d", i);
                       },
                       [] {
                           for (int i = 0; i < kCalls; ++i) {
                               if (LogLevel::Fatal >= ownMinimum.load(std::memory_order_relaxed))
                                   passed.fetch_add(1, std::memory_order_relaxed);
                           }
                       }};
    });
    return true;
}();

} // namespace

} // namespace Tollerwyn::Bench
