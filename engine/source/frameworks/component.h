#pragma once

#include "morvelt/implements.h"

#include <type_traits>

// A codec module is a chain of small working objects, each wrapped in a node whose pins join it to its neighbours.
// A start travels downstream and pushes data on; a stop travels upstream and pulls it. One thread drives a chain.

namespace Tollerwyn::Video {

/// How a working object drives its neighbours. Both answer false where there is none.
struct IComponentSite : IUnknown {
    static constexpr InterfaceId<IComponentSite> iid{"7FC0B359-FA61-E944-A44F-BEA6A891465B"};

    virtual bool startNext() = 0;
    virtual bool stopPrevious() = 0;
};

/// The working object of a node.
struct IComponentObject : IUnknown {
    static constexpr InterfaceId<IComponentObject> iid{"7BD22496-46C8-C14D-9A65-B5634A2CB5E4"};

    virtual bool start() = 0;
    virtual bool stop() = 0;
    /// The site owns the object, which therefore keeps no reference to it. Null when the node goes.
    virtual void setSite(IComponentSite* site) = 0;
    /// Codes and answers are the module's own.
    virtual uint32_t control(uint32_t code) = 0;
};

/// A code that working objects understand: each module names its own in an enumeration.
template <class Code>
concept ComponentControl = std::is_enum_v<Code> && std::is_same_v<std::underlying_type_t<Code>, uint32_t>;

/// Sends one of the module's codes to a working object, and answers the object's answer.
template <ComponentControl Code>
uint32_t sendControl(IComponentObject& object, Code code)
{
    return object.control(static_cast<uint32_t>(code));
}

/// One end of the joint between two nodes. It keeps neither its node nor its peer alive.
struct IComponentPin : IUnknown {
    static constexpr InterfaceId<IComponentPin> iid{"949EB6A2-4993-E548-B782-777A0BF852CB"};

    /// Starts the node downstream of the joint.
    virtual bool start() = 0;
    /// Stops the node upstream of it.
    virtual bool stop() = 0;
    virtual bool connect(IComponentPin* peer) = 0;
};

/// The two sides of a node.
enum class PinIndex : uint32_t { Input = 0, Output = 1 };

/// A node of a chain. The pointers that it answers are borrowed.
struct IComponent : IUnknown {
    static constexpr InterfaceId<IComponent> iid{"5E8EECE7-AFFA-A94E-AACC-FFC71038986F"};

    virtual bool start() = 0;
    virtual bool stop() = 0;
    virtual IComponentPin* getPin(PinIndex index) = 0;
    virtual uint32_t control(uint32_t code) = 0;
    /// The bits by which its module finds it again.
    virtual uint32_t getTypeMask() = 0;
    virtual IComponentObject* getObject() = 0;
};

/// Nodes in processing order.
struct IComponentList : IUnknown {
    static constexpr InterfaceId<IComponentList> iid{"51EFD98D-5090-E147-9418-95E2A2D0BB42"};

    virtual bool addComponent(IComponent* component) = 0;
    /// Joins each output pin to the next node's input pin. False if that node has none.
    virtual bool connectComponents() = 0;
    virtual uint32_t getComponentCount() = 0;
    /// Borrowed; null from the count on.
    virtual IComponent* getComponent(uint32_t index) = 0;
};

/// A working object that does nothing yet, with further interfaces for its role.
template <class... Roles>
class ComponentObject : public Implements<Roles..., IComponentObject> {
public:
    bool start() override { return false; }
    bool stop() override { return false; }
    void setSite(IComponentSite* site) final { site_ = site; }
    uint32_t control(uint32_t /*code*/) override { return 0; }

protected:
    // A caller may hold a role interface for longer than the chain lives; then there is no site.
    bool isAttached() const { return site_ != nullptr; }
    bool startNext() { return site_ && site_->startNext(); }
    bool stopPrevious() { return site_ && site_->stopPrevious(); }

private:
    IComponentSite* site_ = nullptr;
};

/// How to wrap a working object in a node.
struct ComponentDescriptor {
    IPtr<IComponentObject> object;
    /// Whether starts and stops travel on through the node. It takes both pins.
    bool passThrough = false;
    bool hasInput = false;
    bool hasOutput = false;
    uint32_t typeMask = 0;

    static ComponentDescriptor source(IPtr<IComponentObject> object, uint32_t typeMask)
    {
        return {std::move(object), false, false, true, typeMask};
    }
    static ComponentDescriptor stage(IPtr<IComponentObject> object, uint32_t typeMask)
    {
        return {std::move(object), true, true, true, typeMask};
    }
    static ComponentDescriptor sink(IPtr<IComponentObject> object, uint32_t typeMask)
    {
        return {std::move(object), false, true, false, typeMask};
    }
};

/// Wraps working objects in nodes.
struct IComponentNodeFactory : IUnknown {
    static constexpr InterfaceId<IComponentNodeFactory> iid{"2CDB94C4-6ADF-B34C-A956-E14E7BD3D51B"};

    /// Owned; null for a descriptor without an object.
    virtual IComponent* createNode(const ComponentDescriptor& descriptor) = 0;
};

} // namespace Tollerwyn::Video
