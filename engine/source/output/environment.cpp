/*
 * Chooses the environment that supplies graphics, and starts the domain context around it. A
 * registered environment is preferred; otherwise a default one wraps the registered graphics
 * provider, or a fallback that creates nothing. The params for views and outputs reach the
 * provider through the context each time something is made.
 */
#include "engine/source/output/environment.h"

#include "engine/source/module/services/service_params.h"
#include "engine/source/output/graphics_provider.h"

namespace Tollerwyn::Video {

namespace {

constexpr ServiceParam<IEnvironment, Core::Registry*> kEnvironment{"Video::EnvironmentParam", IEnvironment::kTypeName};

// Answers null or false wherever an answer is due, so users of a DefaultEnvironment need no null
// check for the provider itself.
class FallbackGraphicsProvider final : public IGraphicsProvider {
public:
    bool isAvailable() override { return false; }
    IPtr<IVideoOutputSinkHost> createOutput(const ViewOutputRequest&) override { return nullptr; }
    IPtr<IOutputSink> createDrawingSurface(const DrawingSurfaceRequest&) override { return nullptr; }
    bool setGraphicsContext(void*) override { return false; }
    bool clearGraphicsContext() override { return false; }
    bool attachHost(IPtr<IHostAccess>) override { return false; }
    void detachHost(IHostAccess*) override {}
    IHostGraphics* getHostGraphicsCached() override { return nullptr; }
    IHostFont* getFont() override { return nullptr; }
    IPtr<IHostGraphics> getHostGraphics() override { return nullptr; }
};

class DefaultEnvironment final : public IEnvironment {
public:
    explicit DefaultEnvironment(std::unique_ptr<IGraphicsProvider> provider)
        : provider_(provider ? std::move(provider) : std::make_unique<FallbackGraphicsProvider>())
    {}

    IGraphicsProvider* getGraphicsProvider() override { return provider_.get(); }

private:
    std::unique_ptr<IGraphicsProvider> provider_;
};

} // namespace

std::unique_ptr<IEnvironment> makeEnvironment(Core::Registry& moduleDomain)
{
    // The domain is passed twice: as the registry to look the param up in, and as the argument for
    // its creator.
    if (auto environment = kEnvironment.make(&moduleDomain, &moduleDomain))
        return environment;
    return std::make_unique<DefaultEnvironment>(ServiceParams::kGraphicsProvider.make(&moduleDomain, &moduleDomain));
}

DomainContext& startDomainContext(Core::Registry& moduleDomain)
{
    auto environment = makeEnvironment(moduleDomain);
    DomainContext& context = getOrCreateDomainContext(moduleDomain.getEntryMap());
    // The creators added here capture the context by reference, so it must outlive the entries
    // that hold them. They ask for the provider on each call instead of keeping a pointer to it.
    context.setInitializer([&context](Core::EntryMap& entries, Core::Domain::Completion&) {
        ServiceParams::kVideoView.add(entries, [&context](const DrawingSurfaceRequest& request) {
            IGraphicsProvider* provider = context.getGraphicsProvider();
            return provider ? provider->createDrawingSurface(request) : nullptr;
        });
        ServiceParams::kViewOutput.add(entries, [&context](const ViewOutputRequest& request) {
            IGraphicsProvider* provider = context.getGraphicsProvider();
            return provider ? provider->createOutput(request) : nullptr;
        });
        return true;
    });
    Core::Domain::Completion unused;
    context.start(unused, Core::DomainHandle::owning(std::move(environment)));
    return context;
}

} // namespace Tollerwyn::Video
