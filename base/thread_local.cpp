/*
 * Keeps one counted reference for each thread in a system slot and lists the valid slots in a
 * process-wide registry, through which releaseAll() clears the calling thread's values. References
 * are taken and given up in set() alone; the destructor and releaseAll() go through it with null.
 */
#include "base/thread_local.h"

#include "base/lock.h"
#include "base/static_order.h"
#include "morvelt/iptr.h"
#include "platform/thread.h"

namespace Tollerwyn::Base::Thread {

namespace {

struct ThreadLocalRegistry {
    FLock lock;
    std::vector<ThreadLocal*> slots;
};

[[gnu::init_priority(StaticOrder::kFoundation)]] ThreadLocalRegistry registry;

} // namespace

ThreadLocal::ThreadLocal() : slot_(Platform::allocateThreadSlot())
{
    const FGuard guard(registry.lock);
    if (slot_)
        registry.slots.push_back(this);
}

ThreadLocal::~ThreadLocal()
{
    if (!slot_)
        return;
    set(nullptr);
    const FGuard guard(registry.lock);
    std::erase(registry.slots, this);
    Platform::freeThreadSlot(*slot_);
}

IUnknown* ThreadLocal::get() const
{
    return slot_ ? static_cast<IUnknown*>(Platform::threadSlotValue(*slot_)) : nullptr;
}

bool ThreadLocal::set(IUnknown* value)
{
    IUnknown* before = get();
    if (!slot_ || !Platform::setThreadSlotValue(*slot_, value))
        return false;
    (void)retained(value);
    // Released last: the slot already holds the new value if the old one's destructor calls get(),
    // and setting the same value again cannot end it.
    adopt(before).reset();
    return true;
}

void ThreadLocal::releaseAll()
{
    // By index, since a value's destructor may make or free slots.
    const FGuard guard(registry.lock);
    for (size_t i = 0; i < registry.slots.size(); ++i)
        registry.slots[i]->set(nullptr);
}

} // namespace Tollerwyn::Base::Thread
