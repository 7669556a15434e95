#include "base/read_write_lock.h"

#include "base/lock.h"
#include "base/thread_error.h"
#include "platform/shared_mutex.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <span>

namespace Tollerwyn::Base::Thread {

namespace {

enum class Mode { Read, Write };

/// The slim locks that one thread holds, oldest first.
struct ThreadLockRecord {
    struct Hold {
        const void* lock;
        uint32_t depth;
        Mode mode;
    };

    Hold* find(const void* lock)
    {
        const std::span held(holds.data(), count);
        const auto found = std::ranges::find(held, lock, &Hold::lock);
        return found == held.end() ? nullptr : &*found;
    }

    /// False if it was not the newest.
    bool erase(Hold* hold)
    {
        Hold* end = holds.data() + count--;
        std::copy(hold + 1, end, hold);
        return hold + 1 == end;
    }

    std::array<Hold, 16> holds;
    size_t count;
};

// Without a destructor, so that the threads of the host need nothing from the module when they end.
thread_local ThreadLockRecord record;

} // namespace

class ReadWriteLock::Slim {
public:
    bool lock(Mode mode, bool mayWait)
    {
        if (ThreadLockRecord::Hold* hold = record.find(this)) {
            if (mode == Mode::Write && hold->mode == Mode::Read) {
                if (mayWait)
                    reportThreadError(ThreadError::ReadHoldUpgraded);
                return false;
            }
            ++hold->depth;
            return true;
        }
        if (record.count == record.holds.size()) {
            reportThreadError(ThreadError::TooManyLocks);
            return false;
        }
        if (mayWait)
            mode == Mode::Read ? mutex_.lock_shared() : mutex_.lock();
        else if (!(mode == Mode::Read ? mutex_.try_lock_shared() : mutex_.try_lock()))
            return false;
        record.holds[record.count++] = {this, 1, mode};
        return true;
    }

    void unlock(Mode mode)
    {
        ThreadLockRecord::Hold* hold = record.find(this);
        if (!hold)
            return reportThreadError(ThreadError::Misuse);
        if (--hold->depth > 0)
            return;
        const Mode held = hold->mode;
        held == Mode::Read ? mutex_.unlock_shared() : mutex_.unlock();
        if (!record.erase(hold) || held != mode)
            reportThreadError(ThreadError::Misuse);
    }

private:
    Platform::SharedMutex mutex_;
};

/// The writer holds the gate, through which every reader passes once.
class ReadWriteLock::Kernel {
public:
    void addReader()
    {
        const FGuard guard(gate_);
        ++readers_;
    }

    void removeReader()
    {
        const FGuard guard(gate_);
        if (--readers_ == 0)
            noReaders_.notify_all();
    }

    void lockWrite()
    {
        gate_.lock();
        noReaders_.wait(gate_, [this] { return readers_ == 0; });
    }

    void unlockWrite() { gate_.unlock(); }

private:
    FLock gate_;
    std::condition_variable_any noReaders_;
    uint32_t readers_ = 0;
};

ReadWriteLock::ReadWriteLock(Form form)
{
    if (form == Form::Slim)
        slim_ = std::make_unique<Slim>();
    else
        kernel_ = std::make_unique<Kernel>();
}

ReadWriteLock::~ReadWriteLock() = default;

void ReadWriteLock::lockRead()
{
    slim_ ? void(slim_->lock(Mode::Read, true)) : kernel_->addReader();
}

void ReadWriteLock::unlockRead()
{
    slim_ ? slim_->unlock(Mode::Read) : kernel_->removeReader();
}

void ReadWriteLock::lockWrite()
{
    slim_ ? void(slim_->lock(Mode::Write, true)) : kernel_->lockWrite();
}

void ReadWriteLock::unlockWrite()
{
    slim_ ? slim_->unlock(Mode::Write) : kernel_->unlockWrite();
}

bool ReadWriteLock::tryLockRead()
{
    return slim_ && slim_->lock(Mode::Read, false);
}

bool ReadWriteLock::tryLockWrite()
{
    return slim_ && slim_->lock(Mode::Write, false);
}

void ReadWriteLock::checkNoneHeld()
{
    if (record.count > 0)
        reportThreadError(ThreadError::Misuse);
}

} // namespace Tollerwyn::Base::Thread
