#pragma once

#include "morvelt/iptr.h"

#include <memory>
#include <string_view>
#include <utility>

namespace Tollerwyn::Core {

/// The answer of a lookup: a borrowed object and the name of its interface, or two nulls.
///
/// An interface that is kept in a registry declares that name: `static constexpr const char* kTypeName`.
struct EntryHandle {
    const char* typeName = nullptr;
    void* object = nullptr;

    /// Null unless the object is of that interface.
    template <class Interface>
    Interface* as(const char* expected = Interface::kTypeName) const
    {
        const bool matches = typeName && std::string_view(typeName) == expected;
        return matches ? static_cast<Interface*>(object) : nullptr;
    }
};

/// Owns an object of any interface, and knows the interface's name and how to let the object go.
class DomainHandle {
public:
    using Release = void (*)(void* object);

    DomainHandle() = default;
    /// The name must be a static text. Without a release function the object is only borrowed.
    DomainHandle(const char* typeName, void* object, Release release = nullptr)
        : entry_{typeName, object}, release_(release)
    {}
    DomainHandle(DomainHandle&& other) noexcept : entry_(std::exchange(other.entry_, {})), release_(other.release_) {}
    DomainHandle& operator=(DomainHandle other) noexcept
    {
        std::swap(entry_, other.entry_);
        std::swap(release_, other.release_);
        return *this;
    }
    ~DomainHandle()
    {
        if (entry_.object && release_)
            release_(entry_.object);
    }

    /// `DomainHandle::owning<IPlayback>(std::make_unique<PlaybackEngine>())`
    template <class Interface>
    static DomainHandle owning(std::unique_ptr<Interface> object, const char* typeName = Interface::kTypeName)
    {
        return {typeName, object.release(),
                [](void* owned) { std::default_delete<Interface>()(static_cast<Interface*>(owned)); }};
    }

    template <class Interface>
    static DomainHandle owning(IPtr<Interface> object, const char* typeName = Interface::kTypeName)
    {
        return {typeName, object.take(), [](void* owned) { adopt(static_cast<Interface*>(owned)).reset(); }};
    }

    template <class Interface>
    static DomainHandle borrowing(Interface* object)
    {
        return {Interface::kTypeName, object};
    }

    const char* typeName() const { return entry_.typeName; }
    EntryHandle entry() const { return entry_.object ? entry_ : EntryHandle{}; }

    /// Takes the object out if it is of that interface: a component object as an IPtr, another as a unique_ptr.
    template <class Interface>
    auto take(const char* typeName = Interface::kTypeName)
    {
        Interface* object = entry_.as<Interface>(typeName);
        if (object)
            entry_ = {};
        if constexpr (std::is_base_of_v<IUnknown, Interface>)
            return adopt(object);
        else
            return std::unique_ptr<Interface>(object);
    }

private:
    EntryHandle entry_;
    Release release_ = nullptr;
};

} // namespace Tollerwyn::Core
