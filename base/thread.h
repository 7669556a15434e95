#pragma once

#include "base/semaphore.h"
#include "platform/thread.h"

#include <atomic>
#include <memory>
#include <string>

namespace Tollerwyn::Base::Thread {

// A thread of the module is one of two kinds, both with the priorities of PriorityLevel:
// - FThread, for a thread that lives as long as its owner and runs a loop of its own in run(): the preload, the
//   vertical-blank clock, the thumbnails and the executor's workers. Its priority may be set before it starts and
//   changed while it runs, and it may be pinned to processors.
// - WorkerThread (base/thread_factory.h), for one piece of work that a callable holds, from ThreadFactory: an
//   export's multiplexer and encoder, a card's handler. The owner sets its priority, starts it, and joins it before
//   destroying it.

/// Named for its effect in a process of the normal priority class; elsewhere levels 1 to 4 are one step lower.
enum class PriorityLevel : int32_t { Idle = 0, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };

enum class ThreadState : uint32_t { Started = 1, NotStarted = 2 };

enum class AffinityMode : uint32_t {
    Restore = 0,      ///< Back to the saved affinity.
    OneProcessor = 1, ///< Only the given processor.
    SavedMask = 2,    ///< The saved processors, preferring the given one.
};

struct AffinityRequest {
    AffinityMode mode = AffinityMode::Restore;
    int64_t processor = -1;
};

class FThreadBase;

/// Told of every thread object of the process.
struct IThreadObserver {
    virtual ~IThreadObserver() = default;
    virtual void threadConstructed(FThreadBase& thread) = 0;
    virtual void threadDestroyed(FThreadBase& thread) = 0;
};

/// A named thread whose body is run(). The destructor neither stops nor waits: the derived class does both first.
class FThreadBase {
public:
    explicit FThreadBase(std::string name);
    virtual ~FThreadBase();
    FThreadBase(const FThreadBase&) = delete;
    FThreadBase& operator=(const FThreadBase&) = delete;

    /// False, with the state unchanged, if the system refuses the thread.
    virtual bool start() = 0;
    /// True if the thread has ended in time, or never started.
    bool waitForEnd(int64_t timeoutMs = kWaitForever);
    /// Ends the thread by force, whatever it holds.
    void terminate();

    /// Stays Started after the thread has ended.
    ThreadState state() const { return state_; }
    const std::string& name() const { return name_; }
    bool isCurrentThread() const { return id() == Platform::currentThreadId(); }
    uint32_t id() const { return id_; }
    void* handle() const { return thread_ ? thread_->handle() : nullptr; }
    /// What run() answered, or 0 if it threw. Valid after waitForEnd().
    uint32_t exitCode() const { return thread_ ? thread_->exitCode() : 0; }

    void saveAffinity();
    /// 0, or the system's error code.
    uint32_t setAffinity(const AffinityRequest& request);
    void storeAffinity(const AffinityRequest& request) { storedRequest_ = request; }
    /// Applies the stored request, saving the thread's own affinity before the first change.
    bool applyAffinity();
    /// The processor of the request last applied by applyAffinity(), or -1.
    int64_t appliedProcessor() const { return appliedProcessor_; }

    static void setObserver(IThreadObserver* observer);

protected:
    /// Runs with COM initialised. An exception that escapes ends the thread.
    virtual uint32_t run() = 0;

    /// Makes the thread, suspended.
    bool createThread();
    /// False without a thread, or if the system refuses.
    bool applyPriority(PriorityLevel level);
    Platform::NativeThread* nativeThread() const { return thread_.get(); }

private:
    std::string name_;
    std::unique_ptr<Platform::NativeThread> thread_;
    std::atomic<ThreadState> state_{ThreadState::NotStarted};
    std::atomic<uint32_t> id_{0};
    Platform::ThreadAffinity savedAffinity_;
    AffinityRequest storedRequest_;
    int64_t appliedProcessor_ = -1;
};

/// The class that the module's long-lived threads derive from.
class FThread : public FThreadBase {
public:
    explicit FThread(std::string name = "FThread") : FThreadBase(std::move(name)) {}

    bool start() override;
    /// Before start() it only stores the level, and answers false.
    virtual bool setPriority(PriorityLevel level);
    PriorityLevel priority() const { return level_; }

private:
    std::atomic<PriorityLevel> level_{PriorityLevel::Normal};
};

void sleepMilliseconds(uint32_t milliseconds);

} // namespace Tollerwyn::Base::Thread
