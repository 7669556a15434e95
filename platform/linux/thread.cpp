/*
 * Runs a body on a POSIX thread that starts suspended, and offers process priorities, thread ids
 * and thread-local slots beside it. NativeThread::create starts threadMain and waits until it has
 * stored its id and parked; resume then lets the body run, and wait joins the thread once it has
 * ended. Both sides meet in one Shared, whose phase normally moves from Creating to Suspended,
 * then through Running or Abandoned to Ended. Each side owns a reference to it, so a running
 * thread may outlive its PosixThread.
 */
#include "platform/thread.h"

#include "platform/com.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <utility>

#include <cxxabi.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Tollerwyn::Platform {

namespace {

constexpr unsigned kGroupSize = 64;
// The kernel holds 16 bytes with the terminator, and pthread_setname_np refuses a longer name
// instead of cutting it.
constexpr size_t kLongestName = 15;

constexpr std::pair<PriorityClass, int> kNicenessOfClass[] = {{PriorityClass::BelowNormal, 5},
                                                              {PriorityClass::Normal, 0},
                                                              {PriorityClass::AboveNormal, -5},
                                                              {PriorityClass::High, -10}};

/// Only a privileged user may lower a niceness.
bool setNiceness(pid_t id, int niceness)
{
    // A refusal for lack of privilege counts as success, so the answer can be true although the
    // niceness has not changed.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(id), niceness) == 0 || errno == EACCES || errno == EPERM;
}

int processNiceness()
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
}

/// What a thread shares with its object, which it may outlive.
struct Shared {
    enum class Phase { Creating, Suspended, Abandoned, Running, Ended };

    void enter(Phase next)
    {
        const std::lock_guard guard(mutex);
        phase = next;
        changed.notify_all();
    }

    /// Answers the phase that followed.
    Phase waitWhile(Phase present)
    {
        std::unique_lock guard(mutex);
        changed.wait(guard, [&] { return phase != present; });
        return phase;
    }

    std::string name;
    std::function<uint32_t()> body;
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<Phase> phase{Phase::Creating};
    pid_t id = 0;
    uint32_t exitCode = 0;
};
using Phase = Shared::Phase;

// The argument points into the creator's stack, so it is copied before Suspended is announced,
// which lets create return. `life` is declared before the apartment and so destroyed after it: the
// apartment is gone before anyone sees Ended.
void* threadMain(void* argument)
{
    // Its destructor also runs when the thread is cancelled.
    const struct Life {
        ~Life() { shared->enter(Phase::Ended); }
        std::shared_ptr<Shared> shared;
    } life{*static_cast<std::shared_ptr<Shared>*>(argument)};

    Shared& shared = *life.shared;
    const ComApartment apartment(COINIT_APARTMENTTHREADED);
    pthread_setname_np(pthread_self(), shared.name.substr(0, kLongestName).c_str());
    shared.id = gettid();
    shared.enter(Phase::Suspended);
    try {
        if (shared.waitWhile(Phase::Suspended) == Phase::Running)
            shared.exitCode = shared.body();
    } catch (const abi::__forced_unwind&) {
        // glibc cancels a thread by means of this exception and aborts the process if a handler
        // swallows it. Other exceptions stop below, and the exit code stays 0.
        throw;
    } catch (...) {
    }
    return nullptr;
}

class PosixThread final : public NativeThread {
public:
    PosixThread(pthread_t thread, std::shared_ptr<Shared> shared) : thread_(thread), shared_(std::move(shared)) {}

    ~PosixThread() override
    {
        // Abandoned releases a suspended thread without running its body, and it is then joined. A
        // running thread is only polled, and detached if it has not ended.
        if (shared_->phase == Phase::Suspended)
            shared_->enter(Phase::Abandoned);
        if (!wait(shared_->phase == Phase::Running ? 0 : -1))
            pthread_detach(thread_);
    }

    void resume() override
    {
        if (shared_->phase == Phase::Suspended)
            shared_->enter(Phase::Running);
    }

    bool wait(int64_t timeoutMs) override
    {
        // The lock also guards `joined_`, since a thread may be joined only once. Joining under it
        // cannot deadlock: the thread last takes it to announce Ended.
        std::unique_lock guard(shared_->mutex);
        const auto ended = [&] { return shared_->phase == Phase::Ended; };
        if (timeoutMs < 0)
            shared_->changed.wait(guard, ended);
        else if (!shared_->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), ended))
            return false;
        // Only after this has the thread left the library's code.
        if (!std::exchange(joined_, true))
            pthread_join(thread_, nullptr);
        return true;
    }

    void terminate() override
    {
        // wait joins under the same mutex and only after Ended, so `thread_` is still valid here.
        // By default the cancel takes effect at the thread's next cancellation point.
        const std::lock_guard guard(shared_->mutex);
        if (shared_->phase != Phase::Ended)
            pthread_cancel(thread_);
    }

    bool setPriority(ThreadPriority priority) override
    {
        // A larger priority value means a lower niceness: in a process at 5, the value 2 asks for
        // 3. An ended thread is skipped because the system may reuse its id.
        return shared_->phase != Phase::Ended &&
               setNiceness(shared_->id, processNiceness() - static_cast<int>(priority));
    }

    std::optional<ThreadAffinity> affinity() const override
    {
        cpu_set_t processors;
        if (shared_->phase == Phase::Ended || sched_getaffinity(shared_->id, sizeof processors, &processors) != 0)
            return std::nullopt;
        ThreadAffinity result{.mask = 0};
        for (unsigned i = 0; i < CPU_SETSIZE; ++i) {
            if (!CPU_ISSET(i, &processors))
                continue;
            // The first allowed processor picks the group, and those of later groups are left out.
            // Processors 70 and 71 give group 1, a last member of 6 and the mask 0xC0.
            if (result.mask == 0)
                result = {static_cast<uint16_t>(i / kGroupSize), 0, static_cast<uint8_t>(i % kGroupSize)};
            if (i / kGroupSize == result.group)
                result.mask |= uint64_t{1} << i % kGroupSize;
        }
        return result;
    }

    uint32_t setAffinity(const ThreadAffinity& affinity) override
    {
        if (shared_->phase == Phase::Ended)
            return ESRCH;
        cpu_set_t processors;
        CPU_ZERO(&processors);
        for (unsigned i = 0; i < kGroupSize; ++i) {
            if (affinity.mask >> i & 1)
                CPU_SET(affinity.group * kGroupSize + i, &processors);
        }
        return sched_setaffinity(shared_->id, sizeof processors, &processors) == 0 ? 0 : static_cast<uint32_t>(errno);
    }

    uint32_t id() const override { return static_cast<uint32_t>(shared_->id); }
    void* handle() const override { return reinterpret_cast<void*>(thread_); }
    uint32_t exitCode() const override { return shared_->exitCode; }

private:
    pthread_t thread_;
    std::shared_ptr<Shared> shared_;
    bool joined_ = false;
};

} // namespace

std::unique_ptr<NativeThread> NativeThread::create(std::string name, std::function<uint32_t()> body)
{
    auto shared = std::make_shared<Shared>();
    shared->name = std::move(name);
    shared->body = std::move(body);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, threadMain, &shared) != 0)
        return nullptr;
    shared->waitWhile(Phase::Creating);
    return std::make_unique<PosixThread>(thread, std::move(shared));
}

uint32_t currentThreadId()
{
    return static_cast<uint32_t>(gettid());
}

std::vector<uint32_t> processThreadIds()
{
    std::vector<uint32_t> ids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error))
        ids.push_back(static_cast<uint32_t>(std::stoul(entry.path().filename())));
    return ids;
}

std::shared_ptr<void> openThread(uint32_t id)
{
    const auto thread = static_cast<pid_t>(id);
    // Signal 0 only tests that the id belongs to a thread of this process. The result holds a copy
    // of the id and does not keep the thread alive.
    return tgkill(getpid(), thread, 0) == 0 ? std::make_shared<pid_t>(thread) : nullptr;
}

PriorityClass processPriorityClass()
{
    for (const auto& [priorityClass, niceness] : kNicenessOfClass) {
        // Only an exact match counts: a niceness of 3 gives Other.
        if (niceness == processNiceness())
            return priorityClass;
    }
    return PriorityClass::Other;
}

bool setProcessPriorityClass(PriorityClass wanted)
{
    for (const auto& [priorityClass, niceness] : kNicenessOfClass) {
        if (priorityClass == wanted)
            return setNiceness(getpid(), niceness);
    }
    return false;
}

bool setProcessPriorityBoost(bool /*enabled*/)
{
    return false;
}

std::optional<uint32_t> allocateThreadSlot()
{
    pthread_key_t key;
    // No destructor is registered, so a value still set when its thread ends is not released.
    return pthread_key_create(&key, nullptr) == 0 ? std::optional(key) : std::nullopt;
}

void freeThreadSlot(uint32_t slot)
{
    pthread_key_delete(slot);
}

void* threadSlotValue(uint32_t slot)
{
    return pthread_getspecific(slot);
}

bool setThreadSlotValue(uint32_t slot, void* value)
{
    return pthread_setspecific(slot, value) == 0;
}

} // namespace Tollerwyn::Platform
