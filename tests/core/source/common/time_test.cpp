/*
 * Checks time code text, frame rate fractions, the choice of process clock and the wait signal at
 * their edges. The first two are tables of inputs and results. The clock test swaps the current
 * domain and must put it back, and the signal test relies on a mutex to order two threads.
 */
#include "base/domain.h"
#include "base/lock.h"
#include "core/source/common/frame_rate.h"
#include "core/source/common/process_clock.h"
#include "core/source/common/time_code.h"
#include "core/source/common/wait_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace Tollerwyn::Video {
namespace {

TEST(TimeCode, FormatsTheEdges)
{
    using enum FrameRateKind;
    // Frame numbers are cut off, but with a small tolerance: 0.039999999 s at 25 fps counts as
    // frame 1. Drop-frame counting skips ;00 and ;01 at the first minute. Negative times wrap to
    // the end of the day, and the text is cut to 11 characters, so 100 hours lose their last
    // digit.
    const struct {
        FrameRateKind kind;
        double seconds;
        std::u16string text;
    } cases[] = {
        {Fps29_97, 1.0, u"00:00:00:29"},        {Fps29_97Drop, 1800 * 1.001 / 30, u"00:01:00;02"},
        {Fps25, 0.039999999, u"00:00:00:01"},   {Fps25, -0.04, u"23:59:59:24"},
        {Fps30Drop, -1 / 30.0, u"23:59:59;29"}, {Fps25, 360000.0, u"100:00:00:0"},
        {Unknown, 5.0, u"00:00:00:00"},         {FrameRateKind{12}, 5.0, u"00:00:00:00"},
        {Fps25, NAN, u"00:00:00:00"},           {Fps25, 1e300, u"00:00:00:00"},
    };
    for (const auto& [kind, seconds, text] : cases)
        EXPECT_EQ(formatTimeCode(kind, seconds), text) << seconds;
}

TEST(FrameRate, SnapsToBroadcastRatesOrKeepsDecimals)
{
    // Rates close to a broadcast rate snap to it, so 23.98 becomes 24000/1001 but 23.99 becomes
    // 24. Others keep up to six decimals. Zero, negative, non-finite and huge rates give 0/1000.
    const struct {
        double rate;
        int64_t numerator, denominator;
    } cases[] = {
        {23.976, 24000, 1001}, {23.98, 24000, 1001},   {23.99, 24, 1},
        {29.97, 30000, 1001},  {50.0, 50, 1},          {59.94, 60000, 1001},
        {29.0, 29000, 1000},   {7.4925, 74925, 10000}, {1 / 3.0, 333333, 1000000},
        {0.0, 0, 1000},        {INFINITY, 0, 1000},    {NAN, 0, 1000},
        {-25.0, 0, 1000},      {1e13, 0, 1000},
    };
    for (const auto& [rate, numerator, denominator] : cases)
        EXPECT_EQ(frameRateToFraction(rate), (FrameRate{numerator, denominator, 1.0 * numerator / denominator}))
            << rate;
}

TEST(ProcessClock, FollowsTheDomainsEntry)
{
    struct FixedClock : Time::IProcessClock {
        uint64_t nowNanoseconds() override { return 42; }
        uint64_t nowMilliseconds() override { return 0; }
        uint32_t millisecondsSinceStart() override { return 0; }
    } fixed;

    Time::IProcessClock* const builtIn = Time::defaultProcessClock();
    {
        Core::DomainHolder holder;
        Core::DomainHolder::setCurrent(&holder);
        EXPECT_EQ(Time::defaultProcessClock(), builtIn);
        holder.get().getEntryMap().setEntry(Core::DomainHandle::borrowing<Time::IProcessClock>(&fixed));
        EXPECT_EQ(Time::processClockNow(), 42u);
        // Cleared while the holder is still alive, since the current pointer would otherwise
        // outlive it.
        Core::DomainHolder::setCurrent(nullptr);
    }
    EXPECT_EQ(Time::defaultProcessClock(), builtIn);
}

TEST(WaitSignal, WakesAWaiterButIsNotRemembered)
{
    FLock mutex;
    WaitSignal signal;
    std::unique_lock lock(mutex);
    // Nobody is waiting yet, so this signal is lost and the wait below times out.
    signal.signal();
    EXPECT_FALSE(signal.wait(1, mutex));

    // The mutex is held here, so the thread cannot signal until wait() has released it. That rules
    // out a signal before the wait, which would block forever.
    std::jthread other([&] {
        std::lock_guard held(mutex);
        signal.signal();
    });
    EXPECT_TRUE(signal.wait(WaitSignal::kForever, mutex));
    EXPECT_FALSE(signal.wait(0, mutex));
}

} // namespace
} // namespace Tollerwyn::Video
