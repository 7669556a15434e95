#include "base/registry.h"

namespace Tollerwyn::Core {

void EntryMap::Record::replace(DomainHandle next, bool cleared)
{
    handle = {};
    handle = std::move(next);
    // By index, since a listener may end subscriptions.
    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i].onChange(listeners[i].context, handle.entry().object, cleared);
}

EntryHandle EntryMap::acquire(std::string_view name, EntryListener listener)
{
    Record& record = records_[std::string(name)];
    record.listeners.push_back(listener);
    return record.handle.entry();
}

EntryHandle EntryMap::lookup(std::string_view name) const
{
    const auto found = records_.find(name);
    return found == records_.end() ? EntryHandle{} : found->second.handle.entry();
}

const Param* EntryMap::findParam(std::string_view name) const
{
    const auto found = params_.find(name);
    return found == params_.end() ? nullptr : &found->second;
}

void EntryMap::unsubscribe(std::string_view name, const void* context)
{
    if (const auto found = records_.find(name); found != records_.end())
        std::erase_if(found->second.listeners,
                      [&](const EntryListener& listener) { return listener.context == context; });
}

DomainHandle EntryMap::make(const MakeRequest& request) const
{
    const Param* param = request.name ? findParam(request.name) : nullptr;
    return param ? (*param)(request.context) : DomainHandle();
}

void EntryMap::setEntry(DomainHandle handle)
{
    if (const char* name = handle.typeName())
        records_[name].replace(std::move(handle), false);
}

void EntryMap::removeEntry(std::string_view name)
{
    if (const auto found = records_.find(name); found != records_.end() && found->second.handle.entry().object)
        found->second.replace({}, false);
}

void EntryMap::addParam(std::string_view name, Param param)
{
    params_[std::string(name)] = std::move(param);
}

void EntryMap::removeParam(std::string_view name)
{
    params_.erase(std::string(name));
}

void EntryMap::clear()
{
    for (auto& [name, record] : records_)
        record.replace({}, true);
    params_.clear();
    records_.clear();
}

} // namespace Tollerwyn::Core
