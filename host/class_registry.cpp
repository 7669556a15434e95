/*
 * Keeps an ordered list of named creators under categories, and hands the instances they make to a
 * caller that works with bare pointers. Lookups scan the list in the order of add(). An instance
 * handed out raises a count, which falls when one is given back.
 */
#include "host/class_registry.h"

#include <algorithm>

namespace Tollerwyn::Host {

void ClassRegistry::add(std::string category, std::string name, Creator create)
{
    classes_.push_back({std::move(category), std::move(name), std::move(create)});
}

int32_t ClassRegistry::count(const char* category)
{
    return static_cast<int32_t>(std::count_if(classes_.begin(), classes_.end(),
                                              [&](const Class& entry) { return entry.category == category; }));
}

const char* ClassRegistry::classAt(const char* category, int32_t index)
{
    for (const Class& entry : classes_) {
        // The index drops only at entries of this category: from 1, the first match makes it 0 and
        // the second is returned.
        if (entry.category == category && index-- == 0)
            return entry.name.c_str();
    }
    return nullptr;
}

IUnknown* ClassRegistry::createInstance(const char* category, const char* className)
{
    for (const Class& entry : classes_) {
        if (entry.category != category || entry.name != className)
            continue;
        IPtr<IUnknown> instance = guarded(IPtr<IUnknown>(), entry.create);
        liveInstances_ += instance ? 1 : 0;
        return instance.take();
    }
    return nullptr;
}

void ClassRegistry::releaseInstance(IUnknown* instance)
{
    if (adopt(instance))
        --liveInstances_;
}

} // namespace Tollerwyn::Host
