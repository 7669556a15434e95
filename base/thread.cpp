/*
 * Runs a derived class's run() on a native thread. start() creates that thread suspended, applies
 * the stored priority and then resumes it, so id, state and priority are dealt with before run()
 * begins. One process-wide observer, if set, is told as thread objects come and go.
 */
#include "base/thread.h"

#include "base/read_write_lock.h"
#include "base/thread_local.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace Tollerwyn::Base::Thread {

namespace {

constexpr int64_t kProcessorsPerGroup = 64;

std::atomic<IThreadObserver*> observer{nullptr};

Platform::ThreadPriority systemPriority(PriorityLevel level)
{
    using enum Platform::ThreadPriority;
    constexpr Platform::ThreadPriority kInNormalClass[] = {Idle,        BelowNormal, Normal,
                                                           AboveNormal, Highest,     TimeCritical};
    constexpr Platform::ThreadPriority kInOtherClass[] = {Idle, Lowest, BelowNormal, Normal, AboveNormal, TimeCritical};
    // Clamped so that a value outside the enumeration cannot index past the tables. Normal (2)
    // gives Normal in the normal class and BelowNormal elsewhere.
    const auto index = static_cast<size_t>(std::clamp(level, PriorityLevel::Idle, PriorityLevel::TimeCritical));
    const bool normalClass = Platform::processPriorityClass() == Platform::PriorityClass::Normal;
    return normalClass ? kInNormalClass[index] : kInOtherClass[index];
}

/// Tidies up behind a thread's body, however that ends.
struct ThreadEnd {
    ~ThreadEnd()
    {
        ThreadLocal::releaseAll();
        ReadWriteLock::checkNoneHeld();
    }
};

} // namespace

FThreadBase::FThreadBase(std::string name) : name_(std::move(name))
{
    // Loaded once, so the pointer tested is the one called. The derived part does not exist yet
    // here, and is already gone in the destructor, so an observer must not count on it.
    if (IThreadObserver* told = observer)
        told->threadConstructed(*this);
}

FThreadBase::~FThreadBase()
{
    if (IThreadObserver* told = observer)
        told->threadDestroyed(*this);
}

void FThreadBase::setObserver(IThreadObserver* newObserver)
{
    observer = newObserver;
}

bool FThreadBase::createThread()
{
    // The body captures `this`, so the object must outlive the thread.
    auto thread = Platform::NativeThread::create(name_, [this] {
        const ThreadEnd end;
        return run();
    });
    if (!thread)
        return false;
    thread_ = std::move(thread);
    id_ = thread_->id();
    state_ = ThreadState::Started;
    return true;
}

bool FThreadBase::waitForEnd(int64_t timeoutMs)
{
    return !thread_ || thread_->wait(timeoutMs);
}

void FThreadBase::terminate()
{
    if (thread_)
        thread_->terminate();
    // From here on waitForEnd() answers true and exitCode() 0, but state() stays Started.
    thread_.reset();
}

void FThreadBase::saveAffinity()
{
    if (thread_)
        savedAffinity_ = thread_->affinity().value_or(savedAffinity_);
}

uint32_t FThreadBase::setAffinity(const AffinityRequest& request)
{
    // Restore ignores the processor, so its default of -1 is accepted.
    if (!thread_ || (request.mode != AffinityMode::Restore && request.processor < 0))
        return EINVAL;
    // Processor 70 is number 6 in group 1, with the mask 1 << 6 = 64.
    const auto group = static_cast<uint16_t>(request.processor / kProcessorsPerGroup);
    const auto number = static_cast<uint8_t>(request.processor % kProcessorsPerGroup);
    switch (request.mode) {
    case AffinityMode::Restore:
        return thread_->setAffinity(savedAffinity_);
    case AffinityMode::OneProcessor:
        return thread_->setAffinity({group, uint64_t{1} << number, number});
    case AffinityMode::SavedMask:
        return thread_->setAffinity({group, savedAffinity_.mask, number});
    }
    return EINVAL;
}

bool FThreadBase::applyAffinity()
{
    // Saved only while no request is in force; saving again after a change would overwrite the
    // affinity that Restore must bring back.
    if (appliedProcessor_ < 0)
        saveAffinity();
    if (setAffinity(storedRequest_) != 0)
        return false;
    appliedProcessor_ = storedRequest_.mode == AffinityMode::Restore ? -1 : storedRequest_.processor;
    return true;
}

bool FThread::start()
{
    if (!createThread())
        return false;
    // Has to follow createThread(), as there is no thread to set before. A refusal does not stop
    // the start.
    setPriority(level_);
    nativeThread()->resume();
    return true;
}

bool FThreadBase::applyPriority(PriorityLevel level)
{
    return thread_ && thread_->setPriority(systemPriority(level));
}

bool FThread::setPriority(PriorityLevel level)
{
    // Stored even if applying fails, so that start() can apply it later.
    level_ = level;
    return applyPriority(level);
}

void sleepMilliseconds(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace Tollerwyn::Base::Thread
