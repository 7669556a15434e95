#pragma once

#include "base/host_services.h"

#include <mutex>
#include <vector>

namespace Tollerwyn::Video {

/// An instance of each of the host's classes of a category that answers the id, in the registry's order.
std::vector<HostInstance> collectPluginClasses(IUnknown* context, const char* category, const Uid& id);

/// The host's plug-ins of one kind, which go back to the registry with the list. Any thread may use it.
template <class Plugin>
class PluginClassList {
public:
    /// Asks the host until it has named one; from then on the list does not change.
    std::vector<IPtr<Plugin>> plugins(IUnknown* context)
    {
        std::lock_guard lock(mutex_);
        if (instances_.empty())
            instances_ = collectPluginClasses(context, Plugin::kCategory, Plugin::iid);
        std::vector<IPtr<Plugin>> found;
        for (const HostInstance& instance : instances_) {
            if (auto plugin = query<Plugin>(instance.get()))
                found.push_back(std::move(plugin));
        }
        return found;
    }

private:
    std::mutex mutex_;
    std::vector<HostInstance> instances_;
};

} // namespace Tollerwyn::Video
