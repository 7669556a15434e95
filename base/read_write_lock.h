#pragma once

// Kept for hosts; nothing in the module takes one, as FLock serves every lock it has.

#include <memory>

namespace Tollerwyn::Base::Thread {

/// Many readers or one writer, recursive for each thread. A read hold never becomes a write hold.
class ReadWriteLock {
public:
    enum class Form {
        /// Reports misuse to the thread error handler. A thread holds at most 16, and releases them in reverse order.
        Slim,
        /// Checks nothing, and its try operations always fail.
        Kernel,
    };

    explicit ReadWriteLock(Form form = Form::Slim);
    ~ReadWriteLock();

    void lockRead();
    void unlockRead();
    void lockWrite();
    void unlockWrite();
    bool tryLockRead();
    bool tryLockWrite();
    bool isValid() const { return slim_ || kernel_; }

    /// For the end of a thread: reports the slim locks that it still holds.
    static void checkNoneHeld();

private:
    class Slim;
    class Kernel;

    std::unique_ptr<Slim> slim_;
    std::unique_ptr<Kernel> kernel_;
};

/// Holds a ReadWriteLock for a scope.
template <void (ReadWriteLock::*Lock)(), void (ReadWriteLock::*Unlock)()>
class ReadWriteGuard {
public:
    explicit ReadWriteGuard(ReadWriteLock& lock) : lock_(lock) { (lock_.*Lock)(); }
    ~ReadWriteGuard() { (lock_.*Unlock)(); }
    ReadWriteGuard(const ReadWriteGuard&) = delete;
    ReadWriteGuard& operator=(const ReadWriteGuard&) = delete;

private:
    ReadWriteLock& lock_;
};

using ReadGuard = ReadWriteGuard<&ReadWriteLock::lockRead, &ReadWriteLock::unlockRead>;
using WriteGuard = ReadWriteGuard<&ReadWriteLock::lockWrite, &ReadWriteLock::unlockWrite>;

} // namespace Tollerwyn::Base::Thread
