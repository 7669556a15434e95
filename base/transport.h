#pragma once

#include "morvelt/host_transport.h"
#include "morvelt/iptr.h"

namespace Tollerwyn {

/// Follows the host's transport. It is called with the transport's lock held, and must not add or remove listeners.
struct IHostTransportListener : IUnknown {
    static constexpr InterfaceId<IHostTransportListener> iid{"AE5B2747-B0B0-409A-AFE5-E09FCEBCF36B"};

    virtual void start(double position, double secondPosition) = 0;
    virtual void stop(double position) = 0;
    virtual void locate(double position) = 0;
    virtual void running(double position, double secondPosition, double referenceTime) = 0;
};

/// The host's transport as the module sees it. It holds no reference to its listeners.
struct IHostTransport : IUnknown {
    static constexpr InterfaceId<IHostTransport> iid{"253A966E-66CD-4CEB-BF73-D50AA0E3C388"};

    /// Tells the listener the present state at once: locate, then start or stop. False if it is already listed.
    virtual bool addListener(IHostTransportListener* listener) = 0;
    /// Waits for a call in progress. False if it is not listed.
    virtual bool removeListener(IHostTransportListener* listener) = 0;
    /// From a second position to a position. Takes no lock, so it may be called with any held.
    virtual double mapTime(double secondPosition) = 0;
};

/// Registers with the source while it has listeners. Without a mapping, mapTime() changes nothing.
IPtr<IHostTransport> createPeriodicValueNotifier(IPtr<IHostTransportSource> source, IPtr<IHostTimeMapping> mapping);

} // namespace Tollerwyn
