/*
 * Feeds a video clock from a transport that is ticked by hand, so that no test waits for real
 * time. Transport changes pass through a notifier, which maps times with the loop below, into the
 * clock, and the clock's core tells the fixture, which records event types and the last state.
 * Ticks and now() take the wall time as a plain number, so positions can be worked out exactly.
 * Nothing reaches the listener until the clock is made active.
 */
#include "engine/source/playback/video_clock.h"
#include "host/transport.h"

#include <gmock/gmock.h>

#include <functional>

namespace Tollerwyn::Video {
namespace {

using enum TimeEventType;
using testing::ElementsAre;

/// A project that loops its first 100 seconds.
struct Loop final : Implements<IHostTimeMapping> {
    // For example, 101 becomes 1 and 102 becomes 2, while 99 stays as it is.
    double mapTime(double time) override { return time < 100 ? time : time - 100; }
};

struct VideoClockTest : testing::Test, ITimeEventListener {
    VideoClockTest()
    {
        core.addListener(this);
        // The second adding must not double the events: the tests compare whole lists, in which
        // Locate or Stop stands once.
        core.addListener(this);
    }

    void onTimeEvent(const TimeEvent& event) override
    {
        types.push_back(event.type);
        last = event.state;
        if (duringEvent)
            duringEvent();
    }

    // Leaves the list empty, so each check sees just the events since the one before.
    std::vector<TimeEventType> takeTypes() { return std::exchange(types, {}); }

    const IPtr<Host::Transport> transport = makeObject<Host::Transport>(Host::Transport::Ticks::Manual);
    // Built from the transport and followed by the reference to its core, so these three members
    // have to stay in this order.
    const std::unique_ptr<IVideoClock> clock =
        createVideoClock(createPeriodicValueNotifier(transport, makeObject<Loop>()).get());
    IFrameProvider& core = clock->getCore();
    std::vector<TimeEventType> types;
    FrameRef last;
    std::function<void()> duringEvent;
};

TEST_F(VideoClockTest, TellsWhatTheTransportDidOnceItIsActive)
{
    transport->locate(10);
    transport->start();
    EXPECT_TRUE(types.empty());
    clock->setActive(true);
    EXPECT_THAT(takeTypes(), ElementsAre(Locate, Start));
    // A locate lands a ten-millionth of a second past the time asked for.
    EXPECT_DOUBLE_EQ(last.position, 10.0000001);
    EXPECT_FALSE(core.isRunning());

    transport->tick(10, 500);
    transport->tick(10.02, 500.02);
    clock->refresh();
    const uint64_t serial = clock->nextSerial();
    transport->tick(10.04, 500.04);
    // Neither refresh nor nextSerial adds an event while ticks are coming; the next tick counts as
    // a first one again and carries the serial that nextSerial gave.
    EXPECT_THAT(takeTypes(), ElementsAre(FirstTick, Tick, FirstTick));
    EXPECT_EQ(last.serial, serial);

    clock->setActive(false);
    transport->stop();
    clock->refresh();
    EXPECT_THAT(takeTypes(), ElementsAre(Stop, Refresh));
    EXPECT_EQ(last.serial, serial + 2);
}

TEST_F(VideoClockTest, AdvancesAtItsRateFromTheLastTickOnly)
{
    clock->setRate(0.5);
    clock->setActive(true);
    transport->start();
    transport->tick(199, 500);
    // Three seconds after the tick the transport is at 202; at rate 0.5 that is 101, which the
    // loop maps to 1.
    EXPECT_EQ(core.now(503).secondPosition, 101);
    EXPECT_EQ(core.now(503).position, 1);
    EXPECT_EQ(core.at(102).position, 2);

    transport->locate(10);
    EXPECT_TRUE(core.now(504).running);
    // No tick has followed the locate, so the position stands still at 10.0000001 times 0.5,
    // though the clock counts as running.
    EXPECT_DOUBLE_EQ(core.now(504).position, 5.00000005);
}

TEST_F(VideoClockTest, ShowsALocateStopOrRefreshOnlyAfterTheListenersHaveHadIt)
{
    clock->setActive(true);
    transport->start();
    transport->tick(5, 500);
    // The stop comes before the refresh, so the check after the loop also shows that a refresh
    // does not set the clock running again.
    const std::pair<const char*, std::function<void()>> changes[] = {{"locate", [&] { transport->locate(10); }},
                                                                     {"stop", [&] { clock->stop(); }},
                                                                     {"refresh", [&] { clock->refresh(); }}};
    for (const auto& [name, change] : changes) {
        const FrameRef before = core.now(501);
        duringEvent = [&, &name = name] {
            const FrameRef during = core.now(501);
            EXPECT_EQ(during.serial, before.serial) << name;
            EXPECT_EQ(during.running, before.running) << name;
            EXPECT_EQ(during.secondPosition, before.secondPosition) << name;
        };
        change();
        EXPECT_EQ(core.now(501).serial, before.serial + 1) << name;
    }
    EXPECT_FALSE(core.now(501).running);
}

} // namespace
} // namespace Tollerwyn::Video
