#pragma once

#include "engine/source/module/services/framework_factory.h"
#include "morvelt/iptr.h"

#include <memory>
#include <vector>

namespace Tollerwyn::Video {

using FrameworkFactories = std::vector<IPtr<IFrameworkFactory>>;

/// What the service provider keeps under a service id. A class of them declares `static constexpr Uid kServiceId`.
struct IService {
    virtual ~IService() = default;

    virtual void registerFrameworks(const FrameworkFactories& /*factories*/) {}
    virtual void releaseFrameworks() {}
    /// Stores an owned object that the service shares with all.
    virtual Result query(const Uid& /*id*/, void** /*object*/) { return Result::NoInterface; }
};

struct ServiceEntry {
    Uid id;
    std::unique_ptr<IService> service;
};

/// The way to all media work, and the context that frameworks are given. A query of it also answers the services'
/// shared objects and the IHostAccess. Any thread may use it, but not while it is initialized or terminated.
struct IServiceProvider : IFrameworkFactory {
    static constexpr InterfaceId<IServiceProvider, IFrameworkFactory> iid{"36F589E7-4CDD-43C3-B6CB-6F35B0BCD374"};

    /// Keeps the context's IHostAccess, and gives each service the factories. A provider that is already initialized
    /// keeps the factories and services it has.
    virtual Result initialize(IUnknown* hostContext, FrameworkFactories factories,
                              std::vector<ServiceEntry> services) = 0;
    virtual void terminate() = 0;
    /// Stores the borrowed service; False for an unknown id.
    virtual Result getService(const Uid& id, IService** service) = 0;
};

/// The one of the process; borrowed, never null.
IServiceProvider* getServiceProvider();

/// `findService<ReaderFrameworkManager>()`: borrowed; null while the provider is not initialized.
template <class Service>
Service* findService()
{
    IService* service = nullptr;
    getServiceProvider()->getService(Service::kServiceId, &service);
    return static_cast<Service*>(service);
}

} // namespace Tollerwyn::Video
