/*
 * Gives access to host interfaces by id. Three of them are fetched at the first request and kept,
 * under a lock; the graphics interface is fetched for every request. A host context that already
 * offers IHostAccess is used as it is, with no second cache around it.
 */
#include "engine/source/module/services/host_access.h"

#include "base/host_services.h"
#include "base/lock.h"
#include "morvelt/host_graphics.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

namespace {

class HostInterfaceCache final : public Implements<IHostAccess> {
public:
    explicit HostInterfaceCache(IUnknown* hostContext) : services_(hostContext) {}

    Result queryHostInterface(const Uid& id, void** object) override
    {
        if (id == IHostGraphics::iid) {
            // A fresh null pointer makes answer() fetch, and since nothing is kept in the object,
            // no lock is taken.
            IPtr<IHostGraphics> uncached;
            return answer(uncached, &HostServices::getHostService, object);
        }
        // Held during the fetch, so two threads asking at once share one object.
        const FGuard guard(lock_);
        if (id == IHostTransport::iid)
            return answer(transport_, &HostServices::createNotifier, object);
        if (id == ILogTarget::iid)
            return answer(logTarget_, &HostServices::createLogger, object);
        if (id == IHostClassRegistry::iid)
            return answer(classRegistry_, &HostServices::getClassRegistry, object);
        return Result::NoInterface;
    }

private:
    template <class Interface>
    Result answer(IPtr<Interface>& cached, IPtr<Interface> (HostServices::*fetch)() const, void** object)
    {
        if (!object)
            return Result::InvalidArgument;
        // A fetch that gave null is not remembered: the next request asks the host again.
        if (!cached)
            cached = (services_.*fetch)();
        *object = retained(cached);
        return cached ? Result::Ok : Result::Unexpected;
    }

    const HostServices services_;
    FLock lock_;
    IPtr<ILogTarget> logTarget_;
    IPtr<IHostTransport> transport_;
    IPtr<IHostClassRegistry> classRegistry_;
};

} // namespace

IPtr<IHostAccess> makeHostAccess(IUnknown* hostContext)
{
    if (auto own = query<IHostAccess>(hostContext))
        return own;
    return makeObject<HostInterfaceCache>(hostContext);
}

IPtr<IHostGraphics> queryHostGraphics(IHostAccess* host)
{
    return queryHost<IHostGraphics>(host);
}

} // namespace Tollerwyn::Video
