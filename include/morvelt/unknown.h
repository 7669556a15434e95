#pragma once

#include "morvelt/result.h"
#include "morvelt/uid.h"

#include <type_traits>

namespace Tollerwyn {

/// The first three slots of every component interface.
///
/// Host and module may come from different compilers, so an interface in this folder has no virtual destructor, no
/// overloads, no record returned by value and no library type, and no exception passes through it. Operations stand
/// in slot order. Pointers that are passed in are borrowed; "owned" marks a pointer that brings a reference along.
struct IUnknown {
    static constexpr InterfaceId<IUnknown> iid{"00000000-0000-0000-C000-000000000046"};

    /// Stores the owned interface, or null with NoInterface.
    virtual Result queryInterface(const Uid& id, void** object) = 0;
    /// Both answer the new count.
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;

protected:
    ~IUnknown() = default;
};

/// An interface with an id of its own. The others are only ever handed over, never asked for.
template <class Interface>
concept Queryable = std::is_same_v<typename decltype(Interface::iid)::Self, Interface>;

} // namespace Tollerwyn
