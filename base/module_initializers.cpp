/*
 * Keeps start and stop work sorted by priority and runs it on request. A multimap keeps equal
 * priorities in the order they were added.
 */
#include "base/module_initializers.h"

#include "base/static_order.h"

#include <map>
#include <utility>

namespace Tollerwyn::ModuleInitializers {

namespace {

using ByPriority = std::multimap<uint32_t, ModuleInitializer>;

struct Lists {
    ByPriority initializers;
    ByPriority terminators;
    bool (*filter)(const ModuleInitializer&) = nullptr;
    bool initHasRun = false;
};

[[gnu::init_priority(StaticOrder::kFoundation)]] Lists lists;

bool run(const ModuleInitializer& record)
{
    // A filtered record counts as a success, so it does not stop runInit().
    return (lists.filter && !lists.filter(record)) || record.function();
}

} // namespace

void addInitializer(const ModuleInitializer& record)
{
    lists.initializers.emplace(record.priority, record);
}

void addTerminator(const ModuleInitializer& record)
{
    lists.terminators.emplace(record.priority, record);
}

void setFilter(bool (*filter)(const ModuleInitializer& record))
{
    lists.filter = filter;
}

bool runInit(uint32_t maximumPriority)
{
    lists.initHasRun = true;
    ByPriority& waiting = lists.initializers;
    while (!waiting.empty() && waiting.begin()->first <= maximumPriority) {
        // Taken out before it runs, so it cannot run twice, and a function may add initializers:
        // one whose priority is within the maximum still runs in this loop.
        if (!run(waiting.extract(waiting.begin()).mapped())) {
            waiting.clear();
            return false;
        }
    }
    return true;
}

bool runExit()
{
    // The list is emptied first, even if nothing will run. Terminators added meanwhile wait for
    // another call.
    for (const auto& [priority, record] : std::exchange(lists.terminators, {})) {
        if (lists.initHasRun)
            run(record);
    }
    return true;
}

void clear()
{
    lists.initializers.clear();
    lists.terminators.clear();
}

} // namespace Tollerwyn::ModuleInitializers
