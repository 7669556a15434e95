#pragma once

#include "morvelt/implements.h"

#include <atomic>

/// Process-wide component objects that are made on demand and released, oldest first, when the module is unloaded.
namespace Tollerwyn::Singleton {

/// The recursive lock under which all of them are made.
void lockRegister();
void unlockRegister();

/// True once they have been released.
bool isTerminated();

/// Has the function called at the teardown; does nothing after it.
void registerInstance(void (*releaseInstance)());

/// The one borrowed T; null after the teardown, or if it cannot or is not to be made.
template <class T>
T* instance(bool create = true)
{
    static std::atomic<T*> slot{nullptr};
    if (T* existing = slot; existing || !create || isTerminated())
        return existing;
    lockRegister();
    guarded([] {
        if (slot)
            return;
        IPtr<T> made = makeObject<T>();
        registerInstance([] { adopt(slot.exchange(nullptr)).reset(); });
        slot = made.take();
    });
    unlockRegister();
    return slot;
}

} // namespace Tollerwyn::Singleton
