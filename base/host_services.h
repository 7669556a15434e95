#pragma once

#include "base/log.h"
#include "base/transport.h"
#include "morvelt/host_context.h"

#include <memory>

namespace Tollerwyn {

/// Fetches the host's facilities from its context. Each answer is null if the host lacks it.
class HostServices {
public:
    /// The context may be null.
    explicit HostServices(IUnknown* context) : context_(context) {}

    IPtr<IHostClassRegistry> getClassRegistry() const;
    IPtr<Video::IHostGraphics> getHostService() const;
    IPtr<IHostTransport> createNotifier() const;
    IPtr<ILogTarget> createLogger() const;

private:
    template <class Interface>
    IPtr<Interface> locate() const;

    IPtr<IUnknown> context_;
};

/// Gives an instance back to the registry that made it.
struct HostInstanceDeleter {
    IPtr<IHostClassRegistry> registry;

    void operator()(IUnknown* instance) const { registry->releaseInstance(instance); }
};

/// An instance of a class that another module has registered with the host.
using HostInstance = std::unique_ptr<IUnknown, HostInstanceDeleter>;

/// Null without a registry, or if it has no such class.
HostInstance createHostInstance(IHostClassRegistry* registry, const char* category, const char* className);

} // namespace Tollerwyn
