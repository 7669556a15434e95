#pragma once

#include "morvelt/implements.h"

#include <string_view>

namespace Tollerwyn {

/// Messages are numbers that an object and its dependents agree on.
inline constexpr int32_t kChangedMessage = 0;
/// The one message after which the object's own updateDone() is not called.
inline constexpr int32_t kDestroyedMessage = 2;

/// Can be told that another object has changed.
struct IChangeListener : IUnknown {
    static constexpr InterfaceId<IChangeListener> iid{"F52B7AAE-DE72-416D-8AF1-8ACE9DD7BD5E"};

    virtual void update(IUnknown* changedObject, int32_t message) = 0;
};

/// Keeps the dependents of objects and tells them of changes. It holds no reference to either.
struct IUpdateDispatcher : IUnknown {
    static constexpr InterfaceId<IUpdateDispatcher> iid{"F5246D56-8654-4D60-B026-AFB57B697B37"};

    virtual Result addDependent(IUnknown* object, IChangeListener* listener) = 0;
    /// A null object means all objects, a null listener all of the object's listeners.
    virtual Result removeDependent(IUnknown* object, IChangeListener* listener) = 0;
    /// False if there was nobody to tell.
    virtual Result triggerUpdates(IUnknown* object, int32_t message) = 0;
    virtual Result deferUpdates(IUnknown* object, int32_t message) = 0;
};

/// A component object with a class name and with change notification.
class FObject : public Implements<IChangeListener> {
public:
    void update(IUnknown* /*changedObject*/, int32_t /*message*/) override {}

    bool isA(const char* name) const { return isTypeOf(name, false); }
    virtual const char* className() const { return "FObject"; }
    virtual bool isTypeOf(const char* name, bool askBaseClass) const;

    /// Without an update handler the first two do nothing, and the next two only call updateDone().
    virtual void addDependent(IChangeListener* listener);
    virtual void removeDependent(IChangeListener* listener);
    virtual void changed(int32_t message = kChangedMessage);
    virtual void deferUpdate(int32_t message = kChangedMessage);
    /// Called after the dependents were told.
    virtual void updateDone(int32_t /*message*/) {}

    virtual bool isEqualInstance(const IUnknown* other) const { return other == this; }

    /// The FObject behind any interface of an object of this module, or null.
    static IPtr<FObject> from(IUnknown* object) { return query<FObject>(object, classId()); }
    /// New at every load, so that only this module's objects answer it.
    static const Uid& classId();

    static IUpdateDispatcher* updateHandler();
    static void setUpdateHandler(IUpdateDispatcher* handler);

protected:
    void* findInterface(const Uid& id) override;
};

/// Gives a class that derives from FObject its name: `class Clip : public Named<Clip, Extends<FObject, IClip>>`,
/// with a public `static constexpr const char* kClassName`.
template <class Self, class Base = FObject>
class Named : public Base {
public:
    using Base::Base;

    const char* className() const override { return Self::kClassName; }
    bool isTypeOf(const char* name, bool askBaseClass) const override
    {
        return name && (std::string_view(name) == Self::kClassName || (askBaseClass && Base::isTypeOf(name, true)));
    }
};

} // namespace Tollerwyn
