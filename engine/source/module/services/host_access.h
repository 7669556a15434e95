#pragma once

#include "morvelt/host_context.h"
#include "morvelt/iptr.h"

namespace Tollerwyn::Video {

/// The host's facilities by interface id. Any thread may ask.
struct IHostAccess : IUnknown {
    static constexpr InterfaceId<IHostAccess> iid{"079A6368-F7B0-433E-92E3-F5CCB112E033"};

    /// Stores the owned IHostGraphics, IHostTransport, ILogTarget or IHostClassRegistry; Unexpected if the host has
    /// none. The graphics service is fetched at every call, the others once.
    virtual Result queryHostInterface(const Uid& id, void** object) = 0;
};

/// For the context that a host passes to `initialize`: its own IHostAccess, or else a new cache over it. Never null.
IPtr<IHostAccess> makeHostAccess(IUnknown* hostContext);

/// For the context that a framework is given. Null while the file handler is not initialized.
inline IPtr<IHostAccess> queryHostApplication(IUnknown* context)
{
    return query<IHostAccess>(context);
}

/// Null without a host, or if it lacks that facility.
template <Queryable Interface>
IPtr<Interface> queryHost(IHostAccess* host)
{
    void* answer = nullptr;
    if (!host || host->queryHostInterface(Interface::iid, &answer) != Result::Ok)
        return nullptr;
    return adopt(static_cast<Interface*>(answer));
}

inline IPtr<IHostClassRegistry> queryHostClassRegistry(IHostAccess* host)
{
    return queryHost<IHostClassRegistry>(host);
}

IPtr<IHostGraphics> queryHostGraphics(IHostAccess* host);

} // namespace Tollerwyn::Video
