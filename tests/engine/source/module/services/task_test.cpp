#include "engine/source/module/services/activity_state.h"
#include "engine/source/module/services/task_queue.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace Tollerwyn::Video {
namespace {

struct Journal final : Implements<IUnknown>, ITaskCompletionListener, IActivityListener {
    void done() override { text += " done"; }
    void failed() override { text += " failed"; }
    void activated() override { text += "+"; }
    void deactivated() override { text += "-"; }

    std::string text;
};

class TaskTest : public testing::Test {
protected:
    /// One task for each letter: 'F' fails, and 'S' asks for a stop.
    IPtr<ITaskGroup> group(std::string_view letters)
    {
        const auto made = makeObject<TaskGroup<Journal>>(journal);
        for (const char letter : letters) {
            made->appendTask([this, letter](Journal& context, ITaskControl&) {
                context.text += letter;
                stop = letter == 'S';
                return letter != 'F';
            });
        }
        return made;
    }

    IPtr<Journal> journal = makeObject<Journal>();
    std::atomic<bool> stop{false};
};

TEST_F(TaskTest, ATreeRunsInOrderUntilItFailsOrIsStopped)
{
    const struct {
        std::vector<const char*> groups;
        std::string expected;
        uint64_t groupsLeft;
    } cases[] = {{{}, " done", 0},
                 {{"ab", "c"}, "abc done", 0},
                 {{"a", "Fb", "c"}, "aF failed", 1},
                 {{"aSb", "c"}, "aS done", 1}};
    for (const auto& [groups, expected, groupsLeft] : cases) {
        journal->text.clear();
        const auto root = makeObject<TaskRoot>();
        root->setCompletionListener(journal.get());
        for (const char* letters : groups)
            root->appendGroup(group(letters));
        TaskControl control(&stop);
        EXPECT_EQ(root->execute(&control), expected.ends_with("done"));
        EXPECT_EQ(journal->text, expected);
        EXPECT_EQ(root->count(), groupsLeft);
    }
}

TEST_F(TaskTest, AQueueDropsWhatAStopLeavesOver)
{
    TaskQueue queue;
    EXPECT_FALSE(queue.addTask(group("x"), TaskControlKind{5}));
    for (const char* letters : {"F", "aSb", "c"})
        EXPECT_TRUE(queue.addTask(group(letters), TaskControlKind::Immediate));
    EXPECT_FALSE(queue.runPending(stop));
    stop = false;
    EXPECT_TRUE(queue.runPending(stop));
    EXPECT_EQ(journal->text, "FaS");
}

TEST_F(TaskTest, IdleWorkWaitsForTheTransportButNotPastAStop)
{
    ActivityState& activity = *ActivityState::instance();
    activity.activate();
    for (const bool stopped : {true, false}) {
        activity.onTimeEvent({TimeEventType::Start});
        TaskQueue queue;
        queue.addTask(group("a"), TaskControlKind::WhenIdle);
        stop = false;
        auto run = std::async(std::launch::async, [&] { queue.runPending(stop); });
        EXPECT_EQ(run.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        if (stopped) {
            stop = true;
            run.wait();
        }
        activity.onTimeEvent({TimeEventType::Stop});
        run.wait();
        EXPECT_EQ(journal->text, stopped ? "" : "a");
    }
    activity.deactivate();
}

TEST(ActivityState, TellsOfChangesOnlyAndIgnoresAStopWithoutAStart)
{
    const auto activity = makeObject<ActivityState>();
    const auto journal = makeObject<Journal>();
    activity->addListener(journal.get());
    activity->addListener(journal.get());
    activity->deactivate();
    activity->activate();
    activity->activate();

    using enum TimeEventType;
    for (const auto& [type, running] :
         {std::pair{Stop, false}, {Start, true}, {Start, true}, {Stop, true}, {Locate, true}, {Stop, false}}) {
        activity->onTimeEvent({type});
        EXPECT_EQ(activity->isIdle(), !running);
    }
    activity->setPlaybackBusy(true);
    EXPECT_FALSE(activity->isIdle());
    activity->removeListener(journal.get());
    activity->deactivate();
    EXPECT_TRUE(activity->isIdle());
    EXPECT_EQ(journal->text, "++-");
}

/// Holds the thread that tells it of a change until it is let go.
struct SlowListener final : IActivityListener {
    void activated() override
    {
        isCalled = true;
        while (!mayReturn)
            std::this_thread::yield();
        hasReturned = true;
    }
    void deactivated() override {}

    std::atomic<bool> isCalled = false, mayReturn = false, hasReturned = false;
};

/// A listener that removes itself while it is called, as a player does that ends on the thread that activates video.
struct LeavingListener final : IActivityListener {
    void activated() override { activity->removeListener(this); }
    void deactivated() override {}

    ActivityState* activity = nullptr;
};

TEST(ActivityState, AListenerThatWasRemovedIsNoLongerCalledAndMayBeDestroyed)
{
    const auto activity = makeObject<ActivityState>();
    auto slow = std::make_unique<SlowListener>();
    LeavingListener leaving;
    leaving.activity = activity.get();
    activity->addListener(&leaving);
    activity->addListener(slow.get());
    std::jthread activating([&] { activity->activate(); });
    ASSERT_TRUE(Tollerwyn::Test::waitUntil([&] { return slow->isCalled.load(); }));

    std::atomic<bool> isRemoved = false;
    std::jthread removing([&] {
        activity->removeListener(slow.get());
        EXPECT_TRUE(slow->hasReturned);
        isRemoved = true;
    });
    // It waits for the call to end, however long that takes.
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
         !isRemoved && std::chrono::steady_clock::now() < end;)
        std::this_thread::yield();
    EXPECT_FALSE(isRemoved);
    slow->mayReturn = true;
    removing.join();
    slow.reset();
    activating.join();
    activity->deactivate();
    activity->activate();
}

} // namespace
} // namespace Tollerwyn::Video
