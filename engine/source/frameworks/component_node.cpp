/*
 * Links processing nodes so that starting runs downstream and stopping runs upstream. A start
 * enters a node by its input pin and leaves by its output pin; a stop goes the other way. A node
 * needs both pins before pass-through can be set, and neighbours must be connected before a call
 * can cross between them.
 */
#include "engine/source/frameworks/component_node.h"

namespace Tollerwyn::Video {

namespace {

class Pin final : public Implements<IComponentPin> {
public:
    Pin(IComponent& owner, PinIndex side) : owner_(owner), side_(side) {}

    bool start() override { return side_ == PinIndex::Input ? owner_.start() : peer_ && peer_->start(); }
    bool stop() override { return side_ == PinIndex::Output ? owner_.stop() : peer_ && peer_->stop(); }
    bool connect(IComponentPin* peer) override
    {
        // Kept as a plain pointer, so linked pins do not keep each other or their nodes alive.
        peer_ = peer;
        return true;
    }

private:
    IComponent& owner_;
    PinIndex side_;
    IComponentPin* peer_ = nullptr;
};

bool addPin(IPtr<IComponentPin>& pin, IComponent& owner, PinIndex side)
{
    if (pin)
        return false;
    pin = makeObject<Pin>(owner, side);
    return true;
}

} // namespace

bool ComponentNode::addInputPin()
{
    return addPin(input_, *this, PinIndex::Input);
}

bool ComponentNode::addOutputPin()
{
    return addPin(output_, *this, PinIndex::Output);
}

bool ComponentNode::setPassThrough()
{
    passThrough_ = input_ && output_;
    return passThrough_;
}

void ComponentNode::setObject(IPtr<IComponentObject> object)
{
    // The old object loses its site before its reference goes, since others may still hold it.
    if (object_)
        object_->setSite(nullptr);
    object_ = std::move(object);
    if (object_)
        object_->setSite(this);
}

bool ComponentNode::start()
{
    return object_ && object_->start() && (!passThrough_ || startNext());
}

bool ComponentNode::stop()
{
    // With pass-through the nodes before this one stop first; start goes the other way round, own
    // object first.
    return object_ && (!passThrough_ || stopPrevious()) && object_->stop();
}

IComponentPin* ComponentNode::getPin(PinIndex index)
{
    return index == PinIndex::Input ? input_.get() : index == PinIndex::Output ? output_.get() : nullptr;
}

IComponent* ComponentNodeFactory::createNode(const ComponentDescriptor& descriptor)
{
    if (!descriptor.object)
        return nullptr;
    auto node = makeObject<ComponentNode>(descriptor.typeMask);
    if (descriptor.hasOutput)
        node->addOutputPin();
    if (descriptor.hasInput)
        node->addInputPin();
    if (descriptor.passThrough)
        node->setPassThrough();
    // Comes last, so the object meets a node that already has its pins.
    node->setObject(descriptor.object);
    return node.take();
}

} // namespace Tollerwyn::Video
