/*
 * Builds the table of media services and hands it to the process's service provider. Each service
 * is paired with the id its class declares, and the provider's initialize receives that table with
 * the host access and the framework factories. Two of the services answer queries from a factory
 * of lazily made objects, and one of these also supplies the default executor of ParallelTransfer
 * from registerFrameworks until releaseFrameworks.
 */
#include "engine/source/frameworks/media_services.h"

#include "core/source/common/memory_block_allocator.h"
#include "graphics/transfer/parallel_transfer.h"

namespace Tollerwyn::Video {

namespace {

/// One object of each kind, made when it is first asked for.
class SharedObjectService : public IService {
public:
    static constexpr Uid kServiceId{"902537BC-0858-4D3B-B36A-273FE375B1FC"};

    explicit SharedObjectService(std::vector<LazyObject> objects) : objects_(createFrameworkFactory(std::move(objects)))
    {}

    Result query(const Uid& id, void** object) override { return objects_->createFramework(id, object); }

private:
    IPtr<IFrameworkFactory> objects_;
};

/// Its executor is also the default of the pixel transfers.
class ParallelExecutorService final : public SharedObjectService {
public:
    static constexpr Uid kServiceId{"3BEFF54C-DA60-42A8-9C77-C19D0C0D5557"};

    ParallelExecutorService() : SharedObjectService({{IParallelExecutor::iid, createParallelExecutor}}) {}

    void registerFrameworks(const FrameworkFactories& /*factories*/) override
    {
        // Starts as null, so a query that writes nothing leaves the transfers with a null default,
        // as releaseFrameworks does.
        void* executor = nullptr;
        query(IParallelExecutor::iid, &executor);
        ParallelTransfer::setDefaultExecutor(adopt(static_cast<IParallelExecutor*>(executor)));
    }

    void releaseFrameworks() override { ParallelTransfer::setDefaultExecutor(nullptr); }
};

} // namespace

Result startMediaServices(IUnknown* hostAccess, MediaSetup setup)
{
    IServiceProvider* provider = getServiceProvider();
    std::vector<ServiceEntry> services;
    // The id comes from the static type of the argument, so a service must be passed as its
    // concrete class: ParallelExecutorService hides its base's kServiceId, and a pointer to the
    // base would be entered under the base's id.
    const auto add = [&]<class Service>(std::unique_ptr<Service> service) {
        services.push_back({Service::kServiceId, std::move(service)});
    };
    // Must come before the next statement, which moves the list away.
    setup.sharedObjects.push_back(lazyObject<IImageAllocator, MemoryBlockAllocator>());
    add(std::make_unique<SharedObjectService>(std::move(setup.sharedObjects)));
    add(std::make_unique<ParallelExecutorService>());
    add(std::make_unique<VideoDecoderFrameworkManager>(provider, std::move(setup.makeBuiltInDecoder)));
    add(std::make_unique<ReaderFrameworkManager>(provider));
    add(std::make_unique<WriterFrameworkManager>(provider));
    add(std::make_unique<FilterFrameworkManager>(provider));
    add(std::make_unique<AudioDecoderFrameworkManager>(provider));
    return provider->initialize(hostAccess, std::move(setup.factories), std::move(services));
}

} // namespace Tollerwyn::Video
