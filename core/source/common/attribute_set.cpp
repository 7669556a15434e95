/*
 * Keeps attributes, values of several kinds under text keys, in a sorted map behind a mutex, and
 * offers free functions that work on any attribute set. Incoming values are copied into a variant
 * that owns them; outgoing ones borrow the stored text or take a reference to the stored object.
 * Copying between sets goes through a walk that calls set on the target for each entry. The free
 * functions use the richer interface where a set has it, and otherwise go by index.
 */
#include "core/source/common/attribute_set.h"

#include "morvelt/implements.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace Tollerwyn::Video {
namespace {

using StoredValue = std::variant<int64_t, double, std::string, std::u16string, IPtr<IUnknown>>;

// Empty for a null text or an unknown kind, which makes set fail; a null object is a value like
// any other.
std::optional<StoredValue> store(const AttributeValue& value, bool adoptObject)
{
    switch (value.kind()) {
    case AttributeValue::kInteger:
        return value.integer;
    case AttributeValue::kDouble:
        return value.real;
    case AttributeValue::kText8:
        return value.text8 ? std::optional<StoredValue>(std::string(value.text8)) : std::nullopt;
    case AttributeValue::kText16:
        return value.text16 ? std::optional<StoredValue>(std::u16string(value.text16)) : std::nullopt;
    case AttributeValue::kObject:
        // Adopting takes over the caller's reference. A value marked as owner gives up its
        // reference itself, so adopting that one would spend it twice; a new reference is taken
        // instead.
        return adoptObject && !(value.type & AttributeValue::kOwner) ? adopt(value.object) : IPtr(value.object);
    default:
        return std::nullopt;
    }
}

/// Texts are lent; an object comes with a reference.
void handOut(const StoredValue& stored, AttributeValue& value)
{
    value.clear();
    if (const auto* integer = std::get_if<int64_t>(&stored)) {
        value.type = AttributeValue::kInteger;
        value.integer = *integer;
    } else if (const auto* real = std::get_if<double>(&stored)) {
        value.type = AttributeValue::kDouble;
        value.real = *real;
    } else if (const auto* text8 = std::get_if<std::string>(&stored)) {
        value.type = AttributeValue::kText8;
        // Points into the stored string, so it holds until the entry gets a different value or is
        // removed.
        value.text8 = text8->c_str();
    } else if (const auto* text16 = std::get_if<std::u16string>(&stored)) {
        value.type = AttributeValue::kText16;
        value.text16 = text16->c_str();
    } else {
        value.object = retained(std::get<IPtr<IUnknown>>(stored));
        // A null object has no reference to give back, so it is not marked as owned.
        value.type = value.object ? AttributeValue::kObject | AttributeValue::kOwner : AttributeValue::kObject;
    }
}

// The context must have been an IMediaAttributes pointer when it became void. The result of set is
// ignored, so one refused entry does not end the copy.
bool setVisitedEntry(const AttributeVisit* visit)
{
    static_cast<IMediaAttributes*>(visit->context)->set(visit->key, visit->value, visit->flags);
    return true;
}

/// The module's attribute set. Its lock is a leaf: callbacks run, and stored objects are released, outside it.
class MediaAttributes final : public Implements<IMediaAttributes2> {
public:
    bool contains(const char* key) override
    {
        std::lock_guard lock(mutex_);
        // Hidden entries count here, though get refuses them.
        return find(key) != nullptr;
    }

    Result get(const char* key, AttributeValue* value) override
    {
        std::lock_guard lock(mutex_);
        const Entry* entry = find(key);
        if (!entry || !value || (entry->flags & AttributeFlags::kHidden))
            return Result::False;
        handOut(entry->value, *value);
        return Result::Ok;
    }

    Result set(const char* key, const AttributeValue* value, uint32_t flags) override
    {
        if (!key || !value)
            return Result::False;
        return guarded(Result::False, [&] {
            // Converted before the lock is taken. After the swap below it holds the old value, and
            // being declared before the lock it is destroyed after the unlock.
            std::optional<StoredValue> stored = store(*value, flags & AttributeFlags::kAdoptObject);
            if (!stored)
                return Result::False;
            std::lock_guard lock(mutex_);
            // A new entry starts as integer 0 with no flags. Doubles are swapped in without
            // comparing, since 0.0 and -0.0 are equal and the sign would be lost.
            Entry& entry = entries_[key];
            // A text that does not change keeps its address: a reader may have borrowed it.
            if (std::holds_alternative<double>(*stored) || entry.value != *stored)
                entry.value.swap(*stored);
            // Adopting concerns this one call, so the flag is not kept with the entry.
            entry.flags = flags & ~AttributeFlags::kAdoptObject;
            return Result::Ok;
        });
    }

    Result remove(const char* key) override
    {
        if (!key)
            return Result::False;
        // Declared before the lock, so that the entry and its object are released after the
        // unlock. A key that is not there still gives Ok.
        Entries::node_type removed;
        std::lock_guard lock(mutex_);
        if (const auto found = entries_.find(key); found != entries_.end())
            removed = entries_.extract(found);
        return Result::Ok;
    }

    int32_t count() override
    {
        std::lock_guard lock(mutex_);
        return static_cast<int32_t>(entries_.size());
    }

    const char* keyAt(int32_t index) override
    {
        // getAt answers no key without a place for the value, so one is supplied and dropped.
        AttributeValue value;
        return getAt(index, nullptr, &value);
    }

    const char* getAt(int32_t index, uint32_t* flags, AttributeValue* value) override
    {
        std::lock_guard lock(mutex_);
        if (index < 0 || index >= std::ssize(entries_))
            return nullptr;
        // The index counts in key order and shifts when entries come or go. The map is stepped
        // through from its start, so a later index costs more.
        const auto& [key, entry] = *std::next(entries_.begin(), index);
        if (flags)
            *flags = entry.flags;
        if (!value)
            return nullptr;
        handOut(entry.value, *value);
        return key.c_str();
    }

    Result getFlags(const char* key, uint32_t* flags) override
    {
        std::lock_guard lock(mutex_);
        const Entry* entry = find(key);
        if (!entry || !flags)
            return Result::False;
        *flags = entry->flags;
        return Result::Ok;
    }

    Result setFlags(const char* key, uint32_t flags) override
    {
        std::lock_guard lock(mutex_);
        Entry* entry = find(key);
        // Replaces the flags as a whole, and adds no entry for an unknown key.
        if (entry)
            entry->flags = flags;
        return okIf(entry != nullptr);
    }

    bool forEach(void* context, AttributeVisitCallback callback) override
    {
        if (!callback)
            return false;
        // The mutex is let go around each callback, so a callback may use the set. It may add
        // entries, but the one being visited must stay, because the walk goes on from it. Entries
        // added further on in key order are visited too.
        std::unique_lock lock(mutex_);
        int64_t index = 0;
        for (const auto& [key, entry] : entries_) {
            AttributeValue value;
            handOut(entry.value, value);
            const AttributeVisit visit{context, index++, key.c_str(), entry.flags, &value};
            lock.unlock();
            if (!callback(&visit))
                return false;
            // Gives back the object's reference while the mutex is still free, as its release may
            // run other code.
            value.clear();
            lock.lock();
        }
        return true;
    }

    void copyTo(IMediaAttributes* target) override
    {
        if (target)
            forEach(target, setVisitedEntry);
    }

    bool assignFrom(IMediaAttributes2* source) override
    {
        // A set assigned to itself is left as it is and counts as success; clearing it first would
        // empty the source.
        if (!source || source == this)
            return source == this;
        clear();
        // The cast fixes which pointer becomes void, to match the one that setVisitedEntry casts
        // back to.
        return source->forEach(static_cast<IMediaAttributes*>(this), setVisitedEntry);
    }

    void clear() override
    {
        // Takes the entries out under the lock and, declared before it, destroys them after the
        // unlock.
        Entries removed;
        std::lock_guard lock(mutex_);
        entries_.swap(removed);
    }

    /// A tree has nothing to prepare.
    void reserve(uint64_t) override {}

private:
    struct Entry {
        StoredValue value;
        uint32_t flags = 0;
    };
    /// Adding to a tree moves no entry, so lent texts and a walk in progress survive it.
    using Entries = std::map<std::string, Entry, std::less<>>;

    // The caller must hold the mutex. The transparent comparison lets the map be searched without
    // building a string, and a null key is simply not found.
    Entry* find(const char* key)
    {
        const auto found = key ? entries_.find(std::string_view(key)) : entries_.end();
        return found != entries_.end() ? &found->second : nullptr;
    }

    // Not recursive, so methods that build on others, such as copyTo on forEach, must not hold it
    // when they call them.
    std::mutex mutex_;
    Entries entries_;
};

} // namespace

IPtr<IMediaAttributes> createMediaAttributes()
{
    return makeObject<MediaAttributes>();
}

IPtr<IMediaAttributes> queryMediaAttributes(IUnknown* object)
{
    return query<IMediaAttributes>(object);
}

IPtr<IMediaAttributes2> queryMediaAttributes2(AttributeSetRef set)
{
    return query<IMediaAttributes2, IMediaAttributes>(set);
}

bool copyMediaAttributes(AttributeSetRef source, AttributeSetRef target)
{
    IMediaAttributes* const to = target;
    // Adds to the target and overwrites equal keys, but does not clear it. Unlike assignFrom, it
    // answers false for a set copied to itself.
    return to && source != to && forEachMediaAttribute(source, to, setVisitedEntry);
}

bool clearMediaAttributes(AttributeSetRef set)
{
    if (!set)
        return false;
    if (const auto own = queryMediaAttributes2(set)) {
        own->clear();
        return true;
    }
    // From the last to the first, so that a removal does not shift the indices still to come:
    // three entries go as 2, 1, 0.
    for (int32_t index = set->count() - 1; index >= 0; --index) {
        uint32_t flags = 0;
        AttributeValue value;
        if (const char* key = set->getAt(index, &flags, &value))
            set->remove(key);
    }
    return true;
}

bool forEachMediaAttribute(AttributeSetRef set, void* context, AttributeVisitCallback callback)
{
    if (!set)
        return false;
    if (const auto own = queryMediaAttributes2(set))
        return own->forEach(context, callback);
    // The count is asked for again on each round, as the callback may change the set. An index
    // that gives no key is passed over.
    for (int32_t index = 0; index < set->count(); ++index) {
        AttributeValue value;
        AttributeVisit visit{context, index, nullptr, 0, &value};
        visit.key = set->getAt(index, &visit.flags, &value);
        if (visit.key && !callback(&visit))
            return false;
    }
    return true;
}

} // namespace Tollerwyn::Video
