/*
 * Drives a VsyncClock with scripted blanks and a VsyncTimebase with scripted clock samples. The
 * Blanks fixture holds the script, makes the timing sources and listens: play stops the clock,
 * loads a script, binds and requests a tick, and the clock then reads blanks through Source and
 * reports to onVsync until the script is empty. The mutex guards the script between the threads,
 * and exhausted tells the test that delivered can be read.
 */
#include "engine/source/output/window/vsync_clock.h"

#include "platform/clock.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <deque>

namespace Tollerwyn::Video {
namespace {

using Tollerwyn::Test::waitUntil;

/// Reports the blanks of a script, and fails at its end. The script counts periods of 1 / 50 s from an hour ahead.
struct Blanks : testing::Test, IVsyncListener {
    struct Source final : Platform::TimingSource {
        explicit Source(Blanks& owner) : test(owner) {}
        bool flush() override
        {
            // Takes the function out before calling it, so that it runs once even though it starts
            // the clock again.
            if (const std::function<void()> during = std::exchange(test.duringFlush, nullptr))
                during();
            return true;
        }
        bool readTiming() override
        {
            const std::lock_guard lock(test.mutex);
            // Turns true at the read after the last blank, not at the last blank itself, so that
            // blank has been dealt with by the time the test looks at delivered.
            test.exhausted = test.script.empty();
            if (test.script.empty())
                return false;
            blank = test.origin + static_cast<int64_t>(test.script.front() * static_cast<double>(test.period));
            test.script.pop_front();
            return true;
        }
        uint64_t vblankTicks() const override { return blank; }
        // Twice the script's unit, so that a period taken from here can be told from one of 50 or
        // 100 Hz given by the monitor.
        uint64_t refreshPeriodTicks() const override { return 2 * test.period; }

        Blanks& test;
        uint64_t blank = 0;
    };

    void onVsync(VsyncClock&, uint64_t, uint64_t nextTicks) override
    {
        // Records the blank that is predicted next, not the one just seen, so a steady blank at 1
        // is noted as 2 at 50 Hz.
        delivered.push_back(static_cast<double>(nextTicks - origin) / static_cast<double>(period));
    }

    std::vector<double> play(double refreshRate, std::deque<double> blanks)
    {
        // Ends the run before, which could otherwise take blanks from the new script.
        clock.stop();
        {
            const std::lock_guard lock(mutex);
            script = std::move(blanks);
            exhausted = false;
        }
        rate = refreshRate;
        EXPECT_TRUE(clock.bind(this, this));
        EXPECT_TRUE(clock.requestTick());
        EXPECT_FALSE(clock.requestTick());
        EXPECT_TRUE(waitUntil([&] { return exhausted.load(); }));
        return std::exchange(delivered, {});
    }

    const int64_t period = Platform::performanceFrequency() / 50;
    const int64_t origin = Platform::performanceCounter() + 3600 * Platform::performanceFrequency();
    std::mutex mutex;
    std::deque<double> script;
    std::atomic<bool> exhausted = false;
    /// Runs on the clock's thread, in its next wait for a blank.
    std::function<void()> duringFlush;
    std::vector<double> delivered;
    double rate = 0;
    // Declared last, so it is destroyed first, while the mutex, script and other members its
    // callbacks use still exist. The monitor is a mere token: any pointer but null gives the
    // current rate.
    VsyncClock clock{{[this](void* monitor) {
                          return monitor ? std::optional(Platform::MonitorOutputInfo{.refreshRate = rate})
                                         : std::nullopt;
                      },
                      [this](const Platform::MonitorOutputInfo&) { return std::make_unique<Source>(*this); }}};
};

// The first 0 only starts the sequence. 0.6 is taken as 1 and predicts 2; 2.4 is drawn back to 2
// and predicts 3; 4.25 is 1.25 late, so it stands as it is and predicts 5.25.
TEST_F(Blanks, AreMadeSteady)
{
    // The start; the same, an early and a jittering one; a late one; one so late that the sequence starts again.
    EXPECT_EQ(play(50, {0, 0, 0.4, 0.6, 2.4, 4.25}), (std::vector<double>{2, 3, 5.25}));
    // With three blanks counted, two after 0 have been reached, but three after 1 would need a
    // fourth.
    EXPECT_EQ(clock.blankCount(), 3U);
    EXPECT_TRUE(clock.waitForBlank(0, 2));
    EXPECT_FALSE(clock.waitForBlank(1, 3));
}

TEST_F(Blanks, ThatHavePassedAreNotDelivered)
{
    // An hour is 180,000 periods, so the first two blanks lie about three and two periods before
    // the fixture was made. Their prediction, -180,001, has passed as well; the blank at 0 starts
    // again and predicts 1.
    EXPECT_EQ(play(50, {-180'003, -180'002, 0}), (std::vector<double>{1}));
}

TEST_F(Blanks, HaveThePeriodOfEachNewMonitorOrElseTheCompositors)
{
    // At 100 Hz the period is half a unit, so 0.5 predicts 1. In the next line the monitor gives
    // no rate, and the source's two units make 2 predict 4.
    EXPECT_EQ(play(100, {0, 0.5}), (std::vector<double>{1}));
    EXPECT_EQ(play(0, {0, 2}), (std::vector<double>{4}));
    EXPECT_FALSE(clock.bind(nullptr, this));
    EXPECT_FALSE(clock.requestTick());
}

TEST_F(Blanks, TakeThePeriodOfARestartWithinOneWait)
{
    // The first wait ends with a blank of the request before, which is not delivered.
    {
        const std::lock_guard lock(mutex);
        script = {0, 0.5, 10, 12};
    }
    rate = 100;
    duringFlush = [this] {
        clock.stop();
        rate = 25;
        clock.bind(this, this);
        clock.requestTick();
    };
    ASSERT_TRUE(clock.bind(this, this) && clock.requestTick());
    ASSERT_TRUE(waitUntil([&] { return exhausted.load(); }));
    // 10 starts the new sequence without a call. 12 then predicts 14 with the two units of 25 Hz;
    // the old 100 Hz would give 12.5.
    EXPECT_EQ(delivered, (std::vector<double>{14}));
}

/// Its counter ticks in the units of the timer.
struct ScriptedCorrelator final : TimerCorrelator {
    explicit ScriptedCorrelator(const ClockSample& source) : next(source) {}
    int64_t frequency() const override { return 10'000'000; }
    ClockSample sample() override { return next; }
    // A reference, so that what the test assigns to its own sample is what the next call returns.
    // That sample must outlive the timebase.
    const ClockSample& next;
};

TEST(VsyncTimebase, ConvergesOnTheTimerWithoutAJumpUnlessItWraps)
{
    ClockSample next{.time = 990'000'000, .ticks = 0};
    VsyncTimebase timebase(std::make_unique<ScriptedCorrelator>(next));
    timebase.calibrate();
    const uint64_t interval = timebase.ticksForMilliseconds(500);

    next = {.time = 1'000'000'000, .ticks = 9'980'000};
    timebase.discipline(3'000'000, interval);
    next.uncertainty = 6'000;
    timebase.discipline(next.ticks, interval);
    // The line still runs from 99 s at tick 0, and 49,980,000 ticks are 4.998 s. The first attempt
    // came after 3,000,000 ticks, short of the interval's 5,000,000.
    EXPECT_NEAR(timebase.toSeconds(49'980'000), 103.998, 1e-9) << "too soon, then too vague";

    next.uncertainty = 0;
    timebase.discipline(next.ticks, interval);
    // The sample says 100 s where the line says 99.998. The value at that tick stays, and the
    // missing 0.002 s has been made up 4 s later.
    EXPECT_NEAR(timebase.toSeconds(9'980'000), 99.998, 1e-9);
    EXPECT_NEAR(timebase.toSeconds(49'980'000), 104.0, 1e-9);

    // The timer has gone back to 0, so the line jumps with it: 10,000,000 ticks after the sample
    // it reads 1 s.
    next = {.time = 0, .ticks = 20'000'000};
    timebase.discipline(next.ticks, interval);
    EXPECT_NEAR(timebase.toSeconds(30'000'000), 1.0, 1e-9);
}

TEST(VsyncTimebase, KeepsTheScaleOfTheSystemsTimer)
{
    VsyncTimebase timebase(TimerCorrelator::create(TimerCorrelator::Mode::MillisecondTimer));
    timebase.calibrate();
    const double before = Platform::millisecondTimerSeconds();
    const double mapped = timebase.toSeconds(Platform::performanceCounter());
    EXPECT_GE(mapped, before - 0.05);
    EXPECT_LE(mapped, Platform::millisecondTimerSeconds() + 0.05);
}

} // namespace
} // namespace Tollerwyn::Video
