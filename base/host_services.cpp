/*
 * Obtains the host's facilities by asking its context for a service locator and the locator for an
 * interface by its id. The public getters all go through locate(), and a missing step ends in a
 * null answer.
 */
#include "base/host_services.h"

#include "base/host_logging.h"
#include "morvelt/host_graphics.h"

namespace Tollerwyn {

template <class Interface>
IPtr<Interface> HostServices::locate() const
{
    const auto locator = query<IHostServiceLocator>(context_);
    void* answer = nullptr;
    if (!locator || locator->getInterface(Interface::iid, &answer) != Result::Ok)
        return nullptr;
    // The answer arrives with a reference already counted, which is taken over, not added to.
    return adopt(static_cast<Interface*>(answer));
}

IPtr<IHostClassRegistry> HostServices::getClassRegistry() const
{
    return locate<IHostClassRegistry>();
}

IPtr<Video::IHostGraphics> HostServices::getHostService() const
{
    const auto maker = locate<IHostGraphicsMaker>();
    return adopt(maker ? maker->makeGraphics(0) : nullptr);
}

IPtr<IHostTransport> HostServices::createNotifier() const
{
    auto source = locate<IHostTransportSource>();
    // Only the source is required; a missing time mapping is passed on as null.
    return source ? createPeriodicValueNotifier(std::move(source), locate<IHostTimeMapping>()) : nullptr;
}

IPtr<ILogTarget> HostServices::createLogger() const
{
    // The provider goes back through giveBack(), so take() strips it of its IPtr first.
    const auto giveBack = [](IHostLoggingProvider* provider) { provider->giveBack(1); };
    const std::unique_ptr<IHostLoggingProvider, decltype(giveBack)> provider(locate<IHostLoggingProvider>().take());
    if (!provider)
        return nullptr;
    // Declared after the provider, so it is released before the provider is given back.
    const auto registry = query<IHostLoggerRegistry>(adopt(provider->createInstance(IHostLoggerRegistry::iid)));
    return registry ? createHostLoggerRef(registry.get()) : nullptr;
}

HostInstance createHostInstance(IHostClassRegistry* registry, const char* category, const char* className)
{
    // A unique_ptr does not call its deleter for null, so a null registry is never dereferenced
    // there.
    return {registry ? registry->createInstance(category, className) : nullptr, HostInstanceDeleter{IPtr(registry)}};
}

} // namespace Tollerwyn
