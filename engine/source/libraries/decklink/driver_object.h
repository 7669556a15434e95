#pragma once

#include "platform/decklink.h"

namespace Tollerwyn::Video {

using Platform::ComPtr;
using Platform::makeComObject;

/// An object that we hand to the driver. It answers the id of its one interface, and not even that of `::IUnknown`.
template <class Interface>
class DriverObject : public Platform::ComObject<Interface> {
    void* findInterface(REFIID id) override
    {
        return id == Platform::iidOf<Interface>() ? static_cast<Interface*>(this) : nullptr;
    }
};

} // namespace Tollerwyn::Video
