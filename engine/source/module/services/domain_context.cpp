/*
 * Finds or makes the domain context among a module's entries, and lets slots follow it. A slot
 * subscribes in its constructor and unsubscribes in its destructor, under one lock for all slots;
 * in between, the registry reports changes through onChange().
 */
#include "engine/source/module/services/domain_context.h"

#include "base/lock.h"

namespace Tollerwyn::Video {

namespace {

/// The registry has no lock of its own, yet a host may create and release its objects on any thread.
FLock subscriptionLock;

} // namespace

IGraphicsProvider* DomainContext::getGraphicsProvider() const
{
    IEnvironment* environment = lookup<IEnvironment>();
    return environment ? environment->getGraphicsProvider() : nullptr;
}

DomainContext& getOrCreateDomainContext(Core::EntryMap& moduleEntries)
{
    // The map owns the context, and a second call finds the same one.
    if (!moduleEntries.lookup<DomainContext>())
        moduleEntries.setEntry(Core::DomainHandle::owning(std::make_unique<DomainContext>()));
    return *moduleEntries.lookup<DomainContext>();
}

DomainContextSlot::DomainContextSlot(Core::Registry* moduleDomain) : source_(moduleDomain)
{
    const FGuard guard(subscriptionLock);
    // The subscription is made with this slot's address, so a slot must stay where it was built.
    if (source_)
        context_ = source_->acquire(DomainContext::kTypeName, {this, onChange}).as<DomainContext>();
}

DomainContextSlot::~DomainContextSlot()
{
    const FGuard guard(subscriptionLock);
    if (source_)
        source_->unsubscribe(DomainContext::kTypeName, this);
}

void DomainContextSlot::onChange(void* slot, void* object, bool cleared)
{
    auto& self = *static_cast<DomainContextSlot*>(slot);
    self.context_ = static_cast<DomainContext*>(object);
    // The destructor then no longer calls the registry.
    if (cleared)
        self.source_ = nullptr;
}

} // namespace Tollerwyn::Video
