/*
 * Starts and stops the module's domain for the host. Entries are counted: the first one builds and
 * starts the domain, and the leave that brings the count back to 0 stops it. Other code reaches
 * the domain through moduleDomain, which follows the current holder.
 */
#include "engine/source/module/entry/module.h"

#include "base/module_initializers.h"
#include "base/update_handler.h"
#include "core/source/common/process_clock.h"
#include "engine/source/module/entry/wiring.h"
#include "engine/source/output/graphics_provider.h"
#include "platform/shared_library.h"

#include <optional>

namespace Tollerwyn::Video {

namespace {

class ModuleDomainHolder final : public Core::DomainHolder {
public:
    // Without this, moduleDomain would follow a pointer to a destroyed holder.
    ~ModuleDomainHolder() override { setCurrent(nullptr); }

protected:
    std::unique_ptr<Core::Domain> create() override
    {
        auto domain = std::make_unique<Core::Domain>();
        // The captured reference stays valid when the pointer is returned, because the domain
        // itself stays where it is on the heap.
        domain->setInitializer([&self = *domain](Core::EntryMap&, Core::Domain::Completion&) {
            initializeVideoDomain(self);
            return true;
        });
        return domain;
    }
};

// Two enters and one leave give 1, so the domain keeps running. It is a plain integer, so enter
// and leave must not overlap on different threads.
int32_t startCount = 0;

IGraphicsProvider* getModuleGraphicsProvider(const Core::Domain& domain)
{
    const DomainContext* context = domain.lookup<DomainContext>();
    return context ? context->getGraphicsProvider() : nullptr;
}

void start()
{
    // A stopped domain stays until the next start, or until the module is unloaded.
    static std::optional<ModuleDomainHolder> holder;
    // A holder from an earlier run is destroyed first, and its destructor clears the current
    // pointer; the new one is set only after that.
    Core::DomainHolder::setCurrent(&holder.emplace());

    Core::Domain& domain = holder->get();
    Core::Domain::Completion completion;
    domain.start(completion);
    if (completion)
        completion();
    // Subscribes here, so that no drawing thread has to touch the domain.
    Time::defaultProcessClock(true);

    ModuleInitializers::runInit(0);
    ModuleInitializers::clear();
    UpdateHandler::install();
    if (IGraphicsProvider* graphics = getModuleGraphicsProvider(domain))
        graphics->setGraphicsContext(Platform::currentModuleHandle());
}

void stop(Core::Domain& domain)
{
    // The provider is looked up through the domain, so its context is cleared before the domain
    // stops.
    if (IGraphicsProvider* graphics = getModuleGraphicsProvider(domain))
        graphics->clearGraphicsContext();
    ModuleInitializers::runExit();
    ModuleInitializers::clear();
    FObject::setUpdateHandler(nullptr);
    domain.stop();
    // The holder itself lives on, but moduleDomain returns null from here.
    Core::DomainHolder::setCurrent(nullptr);
}

} // namespace

bool enterModule()
{
    if (++startCount == 1)
        start();
    return true;
}

bool leaveModule()
{
    // The count goes down even when there is no domain. A leave without a matching enter takes it
    // from 0 to -1, and the result is false.
    if (Core::Domain* domain = moduleDomain(); --startCount == 0 && domain)
        stop(*domain);
    return startCount >= 0;
}

Core::Domain* moduleDomain()
{
    Core::DomainHolder* holder = Core::DomainHolder::current();
    return holder ? &holder->get() : nullptr;
}

} // namespace Tollerwyn::Video
