/*
 * Holds one working object between an optional input pin and an optional output pin. The object
 * gets the node as its site, and the node reaches its neighbours through the pins. Pins refer back
 * to the node without owning it, so they must not be used once it is gone.
 */
#pragma once

#include "engine/source/frameworks/component.h"

namespace Tollerwyn::Video {

/// Wraps a working object, and is its site.
class ComponentNode final : public Implements<IComponent, IComponentSite> {
public:
    explicit ComponentNode(uint32_t typeMask) : typeMask_(typeMask) {}
    // The object may outlive the node, so its way back to the node is cleared first.
    ~ComponentNode() override { setObject(nullptr); }

    /// False if the pin exists.
    bool addInputPin();
    bool addOutputPin();
    /// False unless both pins exist.
    bool setPassThrough();
    void setObject(IPtr<IComponentObject> object);

    bool start() override;
    bool stop() override;
    IComponentPin* getPin(PinIndex index) override;
    uint32_t control(uint32_t /*code*/) override { return 0; }
    uint32_t getTypeMask() override { return typeMask_; }
    IComponentObject* getObject() override { return object_.get(); }

    bool startNext() override { return output_ && output_->start(); }
    bool stopPrevious() override { return input_ && input_->stop(); }

private:
    uint32_t typeMask_;
    // When set, start fails unless the output pin is connected, and stop fails unless the input
    // pin is.
    bool passThrough_ = false;
    IPtr<IComponentPin> input_;
    IPtr<IComponentPin> output_;
    IPtr<IComponentObject> object_;
};

/// Makes nodes.
class ComponentNodeFactory final : public Implements<IComponentNodeFactory> {
public:
    IComponent* createNode(const ComponentDescriptor& descriptor) override;
};

} // namespace Tollerwyn::Video
