#pragma once

#include "base/domain_handle.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Tollerwyn::Core {

struct MakeRequest {
    const char* name = nullptr;
    void* context = nullptr; ///< Passed on to the param's creator.
};

/// A subscription to one name. It is called on the thread that changes the entry; `cleared` says that the whole
/// registry is being emptied, and the subscription with it.
struct EntryListener {
    void* context = nullptr;
    void (*onChange)(void* context, void* object, bool cleared) = nullptr;
};

/// A named factory: makes a new object from the request's context.
using Param = std::function<DomainHandle(void* context)>;

/// Named entries, which are objects that exist now, and named params. It has no lock: change it from one thread, and
/// only while no other uses it.
class EntryMap {
public:
    EntryMap() = default;
    EntryMap(const EntryMap&) = delete;
    EntryMap& operator=(const EntryMap&) = delete;
    ~EntryMap() { clear(); }

    /// Subscribes, and answers the present entry.
    EntryHandle acquire(std::string_view name, EntryListener listener);
    EntryHandle lookup(std::string_view name) const;
    const Param* findParam(std::string_view name) const;
    /// Ends every subscription of that context to the name.
    void unsubscribe(std::string_view name, const void* context);
    /// A new object, which is not stored; empty without such a param.
    DomainHandle make(const MakeRequest& request) const;

    /// Stores the object under its type name, in place of the one before.
    void setEntry(DomainHandle handle);
    /// The subscriptions stay.
    void removeEntry(std::string_view name);
    void addParam(std::string_view name, Param param);
    void removeParam(std::string_view name);
    /// Releases the entries in the order of their names, then drops all params and subscriptions.
    void clear();
    bool isEmpty() const { return records_.empty() && params_.empty(); }

    template <class Interface>
    Interface* lookup() const
    {
        return lookup(Interface::kTypeName).template as<Interface>();
    }

private:
    struct Record {
        DomainHandle handle;
        std::vector<EntryListener> listeners;

        void replace(DomainHandle next, bool cleared);
    };

    std::map<std::string, Record, std::less<>> records_;
    std::map<std::string, Param, std::less<>> params_;
};

/// An entry map as its users see it.
class Registry {
public:
    virtual ~Registry() = default;

    EntryHandle acquire(std::string_view name, EntryListener listener) { return entries_.acquire(name, listener); }
    EntryHandle lookup(std::string_view name) const { return entries_.lookup(name); }
    const Param* findParam(std::string_view name) const { return entries_.findParam(name); }
    void unsubscribe(std::string_view name, const void* context) { entries_.unsubscribe(name, context); }
    DomainHandle make(const MakeRequest& request) const { return entries_.make(request); }

    /// The borrowed entry of that interface, or null.
    template <class Interface>
    Interface* lookup() const
    {
        return entries_.lookup<Interface>();
    }

    const EntryMap& getEntryMap() const { return entries_; }
    EntryMap& getEntryMap() { return entries_; }

    virtual bool stop() { return true; }

private:
    EntryMap entries_;
};

} // namespace Tollerwyn::Core
