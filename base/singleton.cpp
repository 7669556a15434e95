#include "base/singleton.h"

#include "base/lock.h"
#include "base/static_order.h"
#include "platform/system.h"

#include <vector>

namespace Tollerwyn::Singleton {

namespace {

struct State {
    FLock lock;
    std::atomic<bool> terminated{false};
    std::vector<void (*)()> releases;
};

[[gnu::init_priority(StaticOrder::kFoundation)]] State state;

const struct Teardown {
    ~Teardown()
    {
        state.terminated = true;
        // The singletons' threads are dead and may have died holding their locks: leave them to the ending process.
        if (Platform::isProcessEnding())
            return;
        for (const auto release : state.releases)
            release();
    }
} teardown;

} // namespace

void lockRegister()
{
    state.lock.lock();
}

void unlockRegister()
{
    state.lock.unlock();
}

bool isTerminated()
{
    return state.terminated;
}

void registerInstance(void (*releaseInstance)())
{
    const FGuard guard(state.lock);
    if (!state.terminated)
        state.releases.push_back(releaseInstance);
}

} // namespace Tollerwyn::Singleton
