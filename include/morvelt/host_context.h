#pragma once

#include "morvelt/unknown.h"

namespace Tollerwyn {

namespace Video {
struct IHostGraphics;
}

/// What the module asks the host's context for. Every other facility of the host comes through it.
struct IHostServiceLocator : IUnknown {
    static constexpr InterfaceId<IHostServiceLocator> iid{"EEC89683-80DB-4336-9177-273E138A763B"};

    /// Stores the owned interface: IHostClassRegistry, IHostGraphicsMaker, IHostTransportSource, IHostTimeMapping or
    /// IHostLoggingProvider.
    virtual Result getInterface(const Uid& id, void** object) = 0;
};

/// The classes that other modules have registered with the host. A class is known by its category and name.
struct IHostClassRegistry : IUnknown {
    static constexpr InterfaceId<IHostClassRegistry> iid{"7EA3DDA1-0790-4977-97A4-8588C1B71185"};

    virtual int32_t count(const char* category) = 0;
    /// The class's name, which stays valid as long as the registry.
    virtual const char* classAt(const char* category, int32_t index) = 0;
    /// Null for an unknown class. The instance's reference goes back through releaseInstance.
    virtual IUnknown* createInstance(const char* category, const char* className) = 0;
    virtual void releaseInstance(IUnknown* instance) = 0;
};

/// Hands out the host's graphics service.
struct IHostGraphicsMaker : IUnknown {
    static constexpr InterfaceId<IHostGraphicsMaker> iid{"C0812C28-40FB-484D-ADE7-2AC670588BEC"};

    /// Owned, or null. The module passes 0.
    virtual Video::IHostGraphics* makeGraphics(int32_t flags) = 0;
};

} // namespace Tollerwyn
