#include "platform/shared_mutex.h"

#include <windows.h>

namespace Tollerwyn::Platform {

namespace {

SRWLOCK* asSlimLock(void*& word)
{
    static_assert(sizeof(SRWLOCK) == sizeof word);
    return reinterpret_cast<SRWLOCK*>(&word);
}

} // namespace

void SharedMutex::lock()
{
    AcquireSRWLockExclusive(asSlimLock(slimLock_));
}

bool SharedMutex::try_lock()
{
    return TryAcquireSRWLockExclusive(asSlimLock(slimLock_));
}

void SharedMutex::unlock()
{
    ReleaseSRWLockExclusive(asSlimLock(slimLock_));
}

void SharedMutex::lock_shared()
{
    AcquireSRWLockShared(asSlimLock(slimLock_));
}

bool SharedMutex::try_lock_shared()
{
    return TryAcquireSRWLockShared(asSlimLock(slimLock_));
}

void SharedMutex::unlock_shared()
{
    ReleaseSRWLockShared(asSlimLock(slimLock_));
}

} // namespace Tollerwyn::Platform
