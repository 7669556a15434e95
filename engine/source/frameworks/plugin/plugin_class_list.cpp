/*
 * Walks one category of the host's class registry by index, creates an instance of each named
 * class and keeps those that answer the given id.
 */
#include "engine/source/frameworks/plugin/plugin_class_list.h"

#include "engine/source/module/services/host_access.h"

namespace Tollerwyn::Video {

std::vector<HostInstance> collectPluginClasses(IUnknown* context, const char* category, const Uid& id)
{
    std::vector<HostInstance> instances;
    const auto registry = queryHostClassRegistry(queryHostApplication(context).get());
    // Without a registry the count is zero, so the caller gets an empty list and no error.
    const int32_t count = registry ? registry->count(category) : 0;
    for (int32_t index = 0; index < count; ++index) {
        const char* name = registry->classAt(category, index);
        HostInstance instance = name ? createHostInstance(registry.get(), category, name) : nullptr;
        if (query<IUnknown>(instance.get(), id))
            instances.push_back(std::move(instance));
    }
    return instances;
}

} // namespace Tollerwyn::Video
