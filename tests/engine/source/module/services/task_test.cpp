#include "engine/source/module/services/activity_state.h"
#include "engine/source/module/services/task_queue.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <optional>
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
        const uint64_t busyAnswers = activity.busyAnswers();
        auto run = std::async(std::launch::async, [&] { queue.runPending(stop); });
        // The work has asked and been held back, or has wrongly run.
        EXPECT_TRUE(Tollerwyn::Test::waitUntil([&] {
            return activity.busyAnswers() > busyAnswers ||
                   run.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }));
        EXPECT_EQ(journal->text, "");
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

TEST(ActivityState, VideoStaysActiveUntilTheLastThatShowsItEnds)
{
    const auto activity = makeObject<ActivityState>();
    const auto first = makeObject<Journal>();
    const auto second = makeObject<Journal>();
    activity->addListener(first.get());
    activity->addListener(second.get());

    // The first to show activates video for all; a later one is told alone, and so is one that ends before the last.
    activity->beginShowing(*first);
    activity->beginShowing(*second);
    activity->endShowing(*first);
    EXPECT_TRUE(activity->isActive());
    EXPECT_FALSE(activity->isActiveFor(*first));
    EXPECT_TRUE(activity->isActiveFor(*second));
    activity->endShowing(*second);
    EXPECT_FALSE(activity->isActive());
    EXPECT_EQ(first->text, "+--");
    EXPECT_EQ(second->text, "++-");

    // A suspended player has deactivated video, which one that begins to show then activates for all.
    first->text = second->text = "";
    activity->beginShowing(*first);
    activity->deactivate();
    activity->beginShowing(*second);
    EXPECT_EQ(first->text, "+-+");
    EXPECT_EQ(second->text, "+-+");

    // One that is removed no longer shows: the last one left ends video for all.
    activity->removeListener(second.get());
    activity->endShowing(*first);
    EXPECT_FALSE(activity->isActive());
    EXPECT_EQ(first->text, "+-+-");
}

/// Holds the thread that tells it that video has ended until it is let go. It notes the thread of each call.
struct HeldListener final : IActivityListener {
    void activated() override
    {
        activatedOn = std::this_thread::get_id();
        last = '+';
    }
    void deactivated() override
    {
        isHeld = true;
        while (!mayGo)
            std::this_thread::yield();
        last = '-';
    }

    std::atomic<char> last = 0;
    std::atomic<bool> isHeld = false, mayGo = false;
    std::thread::id activatedOn;
};

TEST(ActivityState, AChangeIsToldAtOnceWhileAnEarlierOneIsStillBeingTold)
{
    // Video ends on one thread, as a render ends, while another thread begins to show it, as a view opens.
    for (const bool byShowing : {false, true}) {
        SCOPED_TRACE(byShowing ? "begins to show" : "activates");
        const auto activity = makeObject<ActivityState>();
        HeldListener held;
        const auto journal = makeObject<Journal>();
        activity->addListener(&held);
        activity->addListener(journal.get());
        activity->beginShowing(held);

        std::jthread ending([&] { activity->endShowing(held); });
        ASSERT_TRUE(Tollerwyn::Test::waitUntil([&] { return held.isHeld.load(); }));
        std::atomic<bool> hasBegun = false;
        std::thread::id beginner;
        std::jthread beginning([&] {
            beginner = std::this_thread::get_id();
            byShowing ? activity->beginShowing(*journal) : activity->activate();
            hasBegun = true;
        });
        // The second change waits for no other thread: it tells every listener itself.
        EXPECT_TRUE(Tollerwyn::Test::waitUntil([&] { return hasBegun.load(); }));
        if (hasBegun) {
            EXPECT_EQ(held.activatedOn, beginner);
            EXPECT_EQ(journal->text, "++");
        }
        held.mayGo = true;
        ending.join();
        beginning.join();

        // The first change reaches the journal last, and the state says that it is stale.
        EXPECT_EQ(journal->text, "++-");
        EXPECT_TRUE(activity->isActive());
        EXPECT_TRUE(activity->isActiveFor(held));
        EXPECT_TRUE(activity->isActiveFor(*journal));
        activity->removeListener(&held);
    }
}

/// Notes the changes that it hears.
struct Changes final : IActivityListener {
    void activated() override { text += "+"; }
    void deactivated() override { text += "-"; }

    std::string text;
};

TEST(ActivityState, AListenerAddedAtTheAddressOfOneRemovedHearsOnlyTheChangesMadeAfter)
{
    const auto activity = makeObject<ActivityState>();
    HeldListener held;
    std::optional<Changes> place{std::in_place};
    activity->addListener(&held);
    activity->addListener(&*place);
    activity->activate();
    std::jthread ending([&] { activity->deactivate(); });
    ASSERT_TRUE(Tollerwyn::Test::waitUntil([&] { return held.isHeld.load(); }));
    // The listener goes before the end reaches it, and another is made in its place.
    Changes* const first = &*place;
    activity->removeListener(first);
    place.emplace();
    ASSERT_EQ(&*place, first);
    activity->addListener(&*place);
    held.mayGo = true;
    ending.join();
    EXPECT_EQ(place->text, "");
    activity->activate();
    EXPECT_EQ(place->text, "+");
    activity->removeListener(&*place);
    activity->removeListener(&held);
}

/// A player whose view the host shows under the player's lock, and that shows the view of another from its callback.
struct ShowingPlayer final : IActivityListener {
    void activated() override
    {
        ++activations;
        if (!other || std::exchange(hasShownOther, true))
            return;
        // The other player is showing its own view meanwhile, and holds its lock for that.
        EXPECT_TRUE(Tollerwyn::Test::waitUntil([&] { return other->isShowing.load(); }));
        std::unique_lock otherLock(other->lock, std::defer_lock);
        reachedOther = Tollerwyn::Test::waitUntil([&] { return otherLock.try_lock(); });
        if (reachedOther)
            activity->beginShowing(*other);
    }
    void deactivated() override {}

    /// Under the player's lock, as a host's view does.
    void showView()
    {
        const std::lock_guard guard(lock);
        isShowing = true;
        activity->beginShowing(*this);
    }

    ActivityState* activity = nullptr;
    ShowingPlayer* other = nullptr;
    std::mutex lock;
    std::atomic<bool> isShowing = false, reachedOther = false;
    std::atomic<int> activations = 0;
    bool hasShownOther = false;
};

TEST(ActivityState, PlayersThatShowEachOthersViewsFromTheirCallbacksGoOn)
{
    const auto activity = makeObject<ActivityState>();
    ShowingPlayer first, second;
    first.activity = second.activity = activity.get();
    first.other = &second;
    activity->addListener(&first);
    activity->addListener(&second);
    std::jthread showingFirst([&] { activity->beginShowing(first); });
    ASSERT_TRUE(Tollerwyn::Test::waitUntil([&] { return first.activations > 0; }));
    std::jthread showingSecond([&] { second.showView(); });
    showingSecond.join();
    showingFirst.join();
    EXPECT_TRUE(first.reachedOther) << "the first player's callback waited for the second player's lock";
    EXPECT_TRUE(activity->isActive());
    EXPECT_EQ(first.activations, 1);
    // Each change reaches the second player on the thread that made it, the first one last.
    EXPECT_EQ(second.activations, 3);
}

/// A player that changes the state from within the first call it is told: one suspends video, the other activates it
/// again once it sees video inactive, as a player does that keeps video on.
struct ChangingPlayer final : IActivityListener {
    void activated() override { changeOnce(); }
    void deactivated() override { changeOnce(); }
    void changeOnce()
    {
        if (hasChanged.exchange(true))
            return;
        isInCall = true;
        if (suspends) {
            activity->deactivate();
        } else if (Tollerwyn::Test::waitUntil([&] { return !activity->isActive(); })) {
            activity->activate();
        }
    }

    ActivityState* activity = nullptr;
    bool suspends = false;
    std::atomic<bool> hasChanged = false, isInCall = false;
};

TEST(ActivityState, TwoListenersThatChangeTheStateFromTheirCallsOnTwoThreadsGoOn)
{
    // Shared with the threads, which keep it if they never end.
    struct Scene {
        IPtr<ActivityState> activity = makeObject<ActivityState>();
        ChangingPlayer suspending, resuming;
        std::atomic<int> ended = 0;
    };
    const auto scene = std::make_shared<Scene>();
    scene->suspending.activity = scene->resuming.activity = scene->activity.get();
    scene->suspending.suspends = true;
    scene->activity->activate();
    scene->activity->addListener(&scene->suspending);
    scene->activity->addListener(&scene->resuming);

    // Each thread tells one of them that video is active, as a view that opens does; the second begins while the
    // first is still in its call.
    std::thread resumer([scene] {
        scene->activity->beginShowing(scene->resuming);
        ++scene->ended;
    });
    ASSERT_TRUE(Tollerwyn::Test::waitUntil([&] { return scene->resuming.isInCall.load(); }));
    std::thread suspender([scene] {
        scene->activity->beginShowing(scene->suspending);
        ++scene->ended;
    });
    if (!Tollerwyn::Test::waitUntil([&] { return scene->ended == 2; })) {
        resumer.detach();
        suspender.detach();
        FAIL() << "the two threads wait for each other";
    }
    resumer.join();
    suspender.join();
    EXPECT_TRUE(scene->activity->isActive());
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
    EXPECT_TRUE(Tollerwyn::Test::waitUntil([&] { return activity->waitingForCalls() == 1 || isRemoved; }));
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
