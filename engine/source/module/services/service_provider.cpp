/*
 * Holds the services and framework factories of the process behind one object. A query goes to the
 * services first, and only then to the stored host access or the provider's own interfaces.
 * Services can be found from initialize until terminate, which lets go of them, the factories and
 * the host.
 */
#include "engine/source/module/services/service_provider.h"

#include "engine/source/module/services/host_access.h"
#include "morvelt/implements.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

class ServiceProvider final : public Implements<IServiceProvider> {
public:
    Result queryInterface(const Uid& id, void** object) override
    {
        if (!object)
            return Result::InvalidArgument;
        if (createFramework(id, object) == Result::Ok)
            return Result::Ok;
        if (id != IHostAccess::iid)
            return Implements::queryInterface(id, object);
        *object = retained(host_);
        return host_ ? Result::Ok : Result::Unexpected;
    }

    Result createFramework(const Uid& id, void** object) override
    {
        const auto answers = [&](const ServiceEntry& entry) { return entry.service->query(id, object) == Result::Ok; };
        // The search stops at the first service that answers, so the order of the entries decides
        // between two that serve the same id.
        return std::ranges::any_of(services_, answers) ? Result::Ok : Result::NoInterface;
    }

    Result initialize(IUnknown* hostContext, FrameworkFactories factories, std::vector<ServiceEntry> services) override
    {
        // Done before the early return, so a repeated call replaces the host while the services
        // stay.
        host_ = queryHostApplication(hostContext);
        if (!services_.empty())
            return Result::Ok;
        std::erase(factories, nullptr);
        std::erase_if(services, [](const ServiceEntry& entry) { return !entry.service; });
        factories_ = std::move(factories);
        services_ = std::move(services);
        for (const ServiceEntry& entry : services_)
            entry.service->registerFrameworks(factories_);
        return Result::Ok;
    }

    void terminate() override
    {
        // Each service lets its frameworks go while all the services can still be found.
        for (const ServiceEntry& entry : services_)
            entry.service->releaseFrameworks();
        // Emptied before their elements go, whose destructors may still ask the provider.
        std::exchange(services_, {});
        std::exchange(factories_, {});
        // Last, because service destructors may still query the host through the provider.
        host_.reset();
    }

    Result getService(const Uid& id, IService** service) override
    {
        const auto found = std::ranges::find(services_, id, &ServiceEntry::id);
        // The pointer is left unwritten, so findService answers the null it started with.
        if (found == services_.end())
            return Result::False;
        if (!service)
            return Result::InvalidArgument;
        *service = found->service.get();
        return Result::Ok;
    }

private:
    IPtr<IHostAccess> host_;
    FrameworkFactories factories_;
    std::vector<ServiceEntry> services_;
};

} // namespace

IServiceProvider* getServiceProvider()
{
    static const auto provider = makeObject<ServiceProvider>();
    return provider.get();
}

} // namespace Tollerwyn::Video
