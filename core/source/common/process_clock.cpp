/*
 * Supplies the process-wide clock through one atomic pointer. A lookup subscribes to the domain's
 * entry, and the callback keeps the pointer current from then on. Without a domain the built-in
 * clock answers but is not cached, so the next call looks again.
 */
#include "core/source/common/process_clock.h"

#include "base/domain.h"

#include <atomic>
#include <chrono>

namespace Tollerwyn::Time {
namespace {

class BuiltInClock final : public IProcessClock {
public:
    uint64_t nowNanoseconds() override
    {
        return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    uint64_t nowMilliseconds() override { return nowNanoseconds() / 1'000'000; }
    // Wraps to 0 after 2^32 milliseconds, about 49.7 days.
    uint32_t millisecondsSinceStart() override { return static_cast<uint32_t>(nowMilliseconds() - start_); }

private:
    const uint64_t start_ = nowMilliseconds();
};

BuiltInClock builtInClock;
/// Null while there is no subscription that keeps it true.
std::atomic<IProcessClock*> cachedClock{nullptr};

IProcessClock* orBuiltIn(IProcessClock* clock)
{
    return clock ? clock : &builtInClock;
}

void onClockEntryChanged(void*, void* object, bool cleared)
{
    // A cleared entry stores null, not the built-in clock, so that the next call subscribes anew.
    cachedClock = cleared ? nullptr : orBuiltIn(static_cast<IProcessClock*>(object));
}

IProcessClock* findProcessClock(Core::Registry& registry)
{
    // The address of cachedClock identifies the subscription; dropping the earlier one first keeps
    // a refresh from adding a second.
    registry.unsubscribe(IProcessClock::kTypeName, &cachedClock);
    const auto entry = registry.acquire(IProcessClock::kTypeName, {&cachedClock, onClockEntryChanged});
    return orBuiltIn(entry.as<IProcessClock>());
}

} // namespace

IProcessClock* defaultProcessClock(bool refresh)
{
    if (IProcessClock* clock = cachedClock; clock && !refresh)
        return clock;
    Core::DomainHolder* holder = Core::DomainHolder::current();
    // The assignment yields the value just stored and does not read the pointer again, so a
    // callback that clears it meanwhile cannot make the result null.
    return orBuiltIn(cachedClock = holder ? findProcessClock(holder->get()) : nullptr);
}

} // namespace Tollerwyn::Time
