#pragma once

#include "morvelt/host_context.h"
#include "morvelt/implements.h"

#include <atomic>
#include <functional>
#include <list>
#include <string>

namespace Tollerwyn::Host {

/// The classes that the host offers to the module. Fill it before the module is initialised.
class ClassRegistry final : public Implements<IHostClassRegistry> {
public:
    using Creator = std::function<IPtr<IUnknown>()>;

    void add(std::string category, std::string name, Creator create);
    /// How many instances the module has not given back yet.
    int liveInstances() const { return liveInstances_; }

    int32_t count(const char* category) override;
    const char* classAt(const char* category, int32_t index) override;
    IUnknown* createInstance(const char* category, const char* className) override;
    void releaseInstance(IUnknown* instance) override;

private:
    struct Class {
        std::string category;
        std::string name;
        Creator create;
    };

    /// A list, so that the names stay where they are.
    std::list<Class> classes_;
    std::atomic<int> liveInstances_{0};
};

/// Adds the readers and codecs that this platform's host brings along.
void addPlatformClasses(ClassRegistry& registry);

} // namespace Tollerwyn::Host
