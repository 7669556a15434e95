/*
 * Keeps one shared record for each object that is held weakly, found by its address. The table
 * refers to the records weakly too, so an entry lasts until the last holder lets go or remove()
 * takes it out. Clearing the pointer inside the record is what turns every holder's reference
 * null.
 */
#include "base/weak_reference.h"

#include "base/lock.h"
#include "base/static_order.h"

#include <unordered_map>

namespace Tollerwyn::WeakRegistry {

namespace {

struct Table {
    FLock lock;
    std::unordered_map<const void*, std::weak_ptr<WeakRecord>> records;
};

[[gnu::init_priority(StaticOrder::kFoundation)]] Table table;

/// Takes its entry along when it goes.
struct ListedRecord : WeakRecord {
    explicit ListedRecord(void* address) : WeakRecord{address} {}

    // Runs although WeakRecord has no virtual destructor, because the shared pointer remembers the
    // type that make_shared built.
    ~ListedRecord()
    {
        const FGuard guard(table.lock);
        // The address may have been given a new record since the last holder let go.
        if (const auto found = table.records.find(object); found != table.records.end() && found->second.expired())
            table.records.erase(found);
    }
};

} // namespace

std::shared_ptr<WeakRecord> acquire(void* object)
{
    const FGuard guard(table.lock);
    std::weak_ptr<WeakRecord>& entry = table.records[object];
    std::shared_ptr<WeakRecord> record = entry.lock();
    if (!record)
        entry = record = std::make_shared<ListedRecord>(object);
    return record;
}

bool isAlive(const void* object)
{
    const FGuard guard(table.lock);
    return table.records.contains(object);
}

bool remove(const void* object, bool clearRecord)
{
    const FGuard guard(table.lock);
    const auto entry = table.records.extract(object);
    if (entry.empty())
        return false;
    // If the last holder lets go meanwhile, the record ends in this scope and its destructor takes
    // table.lock again.
    if (const auto record = entry.mapped().lock(); record && clearRecord)
        record->object = nullptr;
    return true;
}

} // namespace Tollerwyn::WeakRegistry
