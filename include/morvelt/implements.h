#pragma once

#include "morvelt/iptr.h"

#include <atomic>

namespace Tollerwyn {

namespace Detail {

/// The object as `Interface`, or as a parent of it, if `id` names one of them.
template <class Interface>
void* matchInterface(Interface* object, const Uid& id)
{
    if constexpr (Queryable<Interface>) {
        if (id == Interface::iid)
            return object;
        if constexpr (requires { Interface::secondIid; }) {
            if (id == Interface::secondIid)
                return object;
        }
        using Parent = typename decltype(Interface::iid)::AlsoAnswers;
        if constexpr (!std::is_void_v<Parent>)
            return matchInterface<Parent>(object, id);
    }
    return nullptr;
}

} // namespace Detail

/// Reference counting and `queryInterface` for a class that implements the listed interfaces:
///
///     class Logger final : public Implements<IHostLogger> { ... };
///     IPtr<Logger> logger = makeObject<Logger>();
///
/// The count starts at 1, which is the creator's reference.
template <class First, class... Rest>
class Implements : public First, public Rest... {
public:
    Implements() = default;
    Implements(const Implements&) = delete;
    Implements& operator=(const Implements&) = delete;

    Result queryInterface(const Uid& id, void** object) override
    {
        if (!object)
            return Result::InvalidArgument;
        *object = findInterface(id);
        if (!*object)
            return Result::NoInterface;
        static_cast<IUnknown*>(*object)->addRef();
        return Result::Ok;
    }

    uint32_t addRef() override { return static_cast<uint32_t>(++references_); }

    uint32_t release() override
    {
        if (const int32_t left = --references_; left != 0)
            return static_cast<uint32_t>(left);
        references_ = kBeingDestroyed;
        destroy();
        return 0;
    }

    /// The one pointer by which the object is identified.
    IUnknown* asUnknown() { return static_cast<First*>(this); }

    /// For a holder of a non-owning pointer: adds a reference unless the last one has already gone.
    bool tryAddRef()
    {
        int32_t count = references_;
        while (count > 0 && !references_.compare_exchange_weak(count, count + 1)) {
        }
        return count > 0;
    }

protected:
    virtual ~Implements() = default;

    /// The borrowed interface of that id, or null. Override it to answer further ids, also with other objects.
    virtual void* findInterface(const Uid& id)
    {
        if (id == IUnknown::iid)
            return asUnknown();
        void* found = Detail::matchInterface<First>(this, id);
        ((found = found ? found : Detail::matchInterface<Rest>(this, id)), ...);
        return found;
    }

    /// Runs when the last reference goes. A pooled object overrides it to return to its pool, and calls revive().
    virtual void destroy() { delete this; }
    void revive() { references_ = 1; }

private:
    /// Far from zero, so that a destructor may lend the object out without destroying it again.
    static constexpr int32_t kBeingDestroyed = -1000;

    std::atomic<int32_t> references_{1};
};

/// Adds interfaces to a class that already derives from Implements.
template <class Base, class... Interfaces>
class Extends : public Base, public Interfaces... {
public:
    using Base::Base;

    Result queryInterface(const Uid& id, void** object) override { return Base::queryInterface(id, object); }
    uint32_t addRef() override { return Base::addRef(); }
    uint32_t release() override { return Base::release(); }

protected:
    void* findInterface(const Uid& id) override
    {
        void* found = Base::findInterface(id);
        ((found = found ? found : Detail::matchInterface<Interfaces>(this, id)), ...);
        return found;
    }
};

/// Runs the body of an operation at the boundary, and answers `onException` if it throws.
template <class T, class Body>
T guarded(T onException, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return onException;
    }
}

template <class Body>
void guarded(Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

} // namespace Tollerwyn
