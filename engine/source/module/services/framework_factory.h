#pragma once

#include "morvelt/unknown.h"

namespace Tollerwyn::Video {

/// Hands out one framework for each kind that it serves; a kind is named by its interface's id.
struct IFrameworkFactory : IUnknown {
    static constexpr InterfaceId<IFrameworkFactory> iid{"6AC63FD6-1CD5-4F6F-BF4E-A5B52DCB9B3D"};

    /// Stores the owned kind interface. NoInterface for another kind; Unexpected when it cannot be made.
    virtual Result createFramework(const Uid& kind, void** framework) = 0;
};

} // namespace Tollerwyn::Video
