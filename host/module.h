#pragma once

#include "morvelt/iptr.h"
#include "morvelt/plugin_factory.h"
#include "platform/shared_library.h"

#include <stdexcept>

namespace Tollerwyn::Host {

/// The library, loaded and started. Release everything that it made before it goes. Failures throw.
class Module {
public:
    /// The library beside the running program, or else in the lib/ folder of its installation.
    static std::filesystem::path defaultPath();

    explicit Module(const std::filesystem::path& path = defaultPath());
    ~Module();

    IPluginFactory& factory() const { return *factory_; }

    template <Queryable Interface>
    IPtr<Interface> create(const Uid& classId) const
    {
        void* object = nullptr;
        if (factory_->createInstance(classId, Interface::iid, &object) != Result::Ok)
            throw std::runtime_error("the module cannot make one of its classes");
        return adopt(static_cast<Interface*>(object));
    }

private:
    Platform::SharedLibrary library_;
    ModuleEntryFunction* exit_;
    IPtr<IPluginFactory> factory_;
};

/// An instance of one of the module's classes, initialised for as long as this lives.
class Component {
public:
    Component(const Module& module, const Uid& classId, IUnknown* context);
    ~Component() { instance_->terminate(); }
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    template <Queryable Interface>
    IPtr<Interface> as() const
    {
        IPtr<Interface> answer = query<Interface>(instance_);
        if (!answer)
            throw std::runtime_error("a class of the module lacks one of its interfaces");
        return answer;
    }

private:
    IPtr<IHostedComponent> instance_;
};

} // namespace Tollerwyn::Host
