/*
 * Tests threads and the objects that synchronise them: recursive locks, a semaphore, a condition
 * and a read-write lock. The tests run real threads and use semaphores, joins or waitUntil to
 * bring them to a known point before a result is checked. Plain counters that workers share are
 * read after a join, which orders the accesses. What a thread's body uses is declared before the
 * thread, so that it outlives it.
 */
#include "base/process.h"
#include "base/read_write_lock.h"
#include "base/thread.h"
#include "base/thread_error.h"
#include "base/thread_factory.h"
#include "base/thread_local.h"
#include "morvelt/implements.h"
#include "platform/clock.h"
#include "platform/com.h"
#include "platform/system.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <thread>

namespace Tollerwyn::Base::Thread {
namespace {

using Test::waitUntil;

class BodyThread final : public FThread {
public:
    explicit BodyThread(std::function<uint32_t()> body) : body_(std::move(body)) {}
    // The wait has to stand in this destructor: body_ is destroyed right after it, and the thread
    // may still be running body_.
    ~BodyThread() override { waitForEnd(); }
    using FThread::nativeThread;

private:
    uint32_t run() override { return body_(); }

    std::function<uint32_t()> body_;
};

// Asking for the multithreaded apartment fails with RPC_E_CHANGED_MODE if COM already runs on this
// thread in a single-threaded one.
bool isInOwnApartment()
{
    return Platform::ComApartment(COINIT_MULTITHREADED).result() == RPC_E_CHANGED_MODE;
}

TEST(FThread, RunsWithComAndCanBeWaitedForWithATimeOut)
{
    Semaphore mayEnd;
    BodyThread thread([&] {
        EXPECT_TRUE(thread.isCurrentThread());
        EXPECT_TRUE(isInOwnApartment());
        mayEnd.wait();
        return 42u;
    });
    EXPECT_TRUE(thread.waitForEnd(0));
    EXPECT_EQ(thread.state(), ThreadState::NotStarted);

    // The snapshot has to precede start(), or the thread would not count as new in findNew().
    ThreadSnapshot snapshot;
    ASSERT_TRUE(snapshot.take());
    ASSERT_TRUE(thread.start());
    snapshot.findNew();
    EXPECT_EQ(std::ranges::count(snapshot.newIds(), thread.id()), 1);
    EXPECT_TRUE(snapshot.openNew(0));
    EXPECT_FALSE(snapshot.openNew(32));

    EXPECT_TRUE(thread.setPriority(PriorityLevel::Highest));
    EXPECT_FALSE(thread.isCurrentThread());
    EXPECT_FALSE(thread.waitForEnd(5));
    mayEnd.release();
    EXPECT_TRUE(thread.waitForEnd());
    EXPECT_EQ(thread.exitCode(), 42u);
    EXPECT_EQ(thread.state(), ThreadState::Started);
}

TEST(FThread, SurvivesAnExceptionAndReleasesItsLocalValues)
{
    struct Value : Implements<IUnknown> {};
    const auto value = makeObject<Value>();
    ThreadLocal slot;
    BodyThread thread([&]() -> uint32_t {
        EXPECT_TRUE(slot.set(value.get()));
        throw std::runtime_error("escapes");
    });
    ASSERT_TRUE(thread.start() && thread.waitForEnd());
    EXPECT_EQ(thread.exitCode(), 0u);
    EXPECT_EQ(slot.get(), nullptr);
    // One reference belongs to value and one to this addRef(), so 2 shows that the ended thread
    // left none behind in its slot.
    EXPECT_EQ(value->addRef(), 2u);
    value->release();
}

TEST(FThread, IsPinnedAndSetFreeAgain)
{
    Semaphore mayEnd;
    BodyThread thread([&] { return mayEnd.wait(); });
    ASSERT_TRUE(thread.start());
    const uint64_t all = Platform::processAffinityMask();
    // The highest set bit: a mask of 0xFF has 56 leading zeros, which gives processor 7.
    const int last = 63 - std::countl_zero(all);
    thread.storeAffinity({AffinityMode::OneProcessor, last});
    EXPECT_TRUE(thread.applyAffinity());
    EXPECT_EQ(thread.appliedProcessor(), last);
    EXPECT_EQ(thread.nativeThread()->affinity()->mask, uint64_t{1} << last);
    thread.storeAffinity({});
    EXPECT_TRUE(thread.applyAffinity());
    EXPECT_EQ(thread.nativeThread()->affinity()->mask, all);
    mayEnd.release();
}

TEST(WorkerThread, RunsOnlyOnceStarted)
{
    int runs = 0;
    const auto body = [&] { runs += isInOwnApartment(); };
    ThreadFactory::createThread("Never started", body)->join();
    const auto worker = ThreadFactory::createThread("A name of more than fifteen letters", body);
    worker->setPriority(PriorityLevel::AboveNormal);
    worker->start();
    worker->join();
    EXPECT_EQ(runs, 1);
}

TEST(FLock, IsRecursiveAndKeepsOtherThreadsOut)
{
    FLock lock;
    // Tried on another thread, because a recursive lock lets its owner in again. The temporary
    // thread is joined before taken is read.
    const auto isFree = [&] {
        bool taken = false;
        std::jthread([&] { taken = std::unique_lock(lock, std::try_to_lock).owns_lock(); }).join();
        return taken;
    };
    {
        const FGuard outer(lock);
        ASSERT_TRUE(lock.trylock());
        lock.unlock();
        EXPECT_FALSE(isFree());
    }
    EXPECT_TRUE(isFree());

    int count = 0;
    const auto work = [&] {
        for (int i = 0; i < 200; ++i) {
            const FGuard outer(lock), inner(lock);
            // Read, yield, write back: two threads inside at once would lose counts. Three threads
            // with 200 rounds each must make 600.
            const int before = count;
            std::this_thread::yield();
            count = before + 1;
        }
    };
    {
        const std::jthread threads[] = {std::jthread(work), std::jthread(work), std::jthread(work)};
    }
    EXPECT_EQ(count, 600);
}

TEST(Semaphore, CountsAndTimesOut)
{
    Semaphore semaphore(1);
    // The count is 1, so adding INT32_MAX would overflow it. The refused call leaves it at 1, and
    // release(2) makes it 3 for the three waits that follow.
    EXPECT_FALSE(semaphore.release(INT32_MAX));
    EXPECT_TRUE(semaphore.release(2) && semaphore.wait(0) && semaphore.wait(0) && semaphore.wait(0));
    const uint32_t before = Platform::millisecondTimer();
    EXPECT_FALSE(semaphore.wait(30));
    EXPECT_GE(Platform::millisecondTimer() - before, 10u);
    semaphore.close();
    EXPECT_FALSE(semaphore.release() || semaphore.wait());
}

TEST(ThreadCondition, WakesInOrderAndSpendsNoNotifyOnAWaiterThatGaveUp)
{
    ThreadMutex mutex;
    ThreadCondition condition;
    EXPECT_FALSE(condition.wait(mutex, [] { return false; }));
    EXPECT_FALSE(condition.waitFor(1, mutex, [] { return true; }));

    std::atomic<int> waiting{0}, woken{0};
    std::vector<std::jthread> waiters;
    for (const int bit : {1, 2, 4}) {
        // The assignment yields bit, which is not zero, so the callback lets the wait go on; one
        // that returns false ends it, as above.
        waiters.emplace_back([&, bit] { woken |= condition.wait(mutex, [&] { return waiting = bit; }) ? bit : 0; });
        // Each waiter has to arrive before the next one starts, or the order 1, 2, 4 would be left
        // to chance.
        ASSERT_TRUE(waitUntil([&] { return waiting == bit; }));
    }
    const FGuard guard(mutex);
    EXPECT_TRUE(condition.notifyOne());
    EXPECT_TRUE(waitUntil([&] { return woken == 1; }));
    // Waiters 2 and 4 are left. The two waits that gave up at the start must not be counted.
    EXPECT_EQ(condition.notifyAll(), 2u);
    EXPECT_FALSE(condition.notifyOne());
}

TEST(ReadWriteLock, KeepsWritersApartFromEverybodyInBothForms)
{
    for (const auto form : {ReadWriteLock::Form::Slim, ReadWriteLock::Form::Kernel}) {
        ReadWriteLock lock(form);
        int first = 0, second = 0;
        const auto work = [&] {
            for (int i = 0; i < 200; ++i) {
                {
                    const WriteGuard outer(lock), inner(lock);
                    ++first;
                    std::this_thread::yield();
                    ++second;
                }
                // A writer caught between its two increments would show here as first being one
                // ahead of second.
                const ReadGuard outer(lock), inner(lock);
                ASSERT_EQ(first, second);
            }
        };
        {
            const std::jthread threads[] = {std::jthread(work), std::jthread(work), std::jthread(work)};
        }
        EXPECT_EQ(second, 600);
    }
}

TEST(ReadWriteLock, ReportsMisuse)
{
    // Static, because the handler is a lambda without captures and can reach no local variable.
    static std::vector<ThreadError> errors;
    setThreadErrorHandler([](ThreadError error) { errors.push_back(error); });
    ReadWriteLock locks[17];
    locks[0].unlockRead();
    // Sixteen holds fit on one thread; the seventeenth brings TooManyLocks.
    for (ReadWriteLock& lock : locks)
        lock.lockRead();
    EXPECT_FALSE(locks[0].tryLockWrite());
    locks[0].lockWrite();
    locks[14].unlockRead();
    locks[15].unlockWrite();
    for (int i = 13; i >= 0; --i)
        locks[i].unlockRead();
    ReadWriteLock::checkNoneHeld();
    setThreadErrorHandler(nullptr);
    using enum ThreadError;
    EXPECT_EQ(errors, (std::vector{Misuse, TooManyLocks, ReadHoldUpgraded, Misuse, Misuse}));
}

} // namespace
} // namespace Tollerwyn::Base::Thread
