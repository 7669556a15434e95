/*
 * Builds rows of linked nodes, then searches and controls them. addComponents wraps each
 * descriptor in a node, links neighbours pin to pin and hands over the finished list last. Later
 * calls walk the lists in the order they were added.
 */
#include "engine/source/frameworks/component_chain.h"

#include "engine/source/frameworks/component_node.h"

namespace Tollerwyn::Video {

bool ComponentList::addComponent(IComponent* component)
{
    if (component)
        components_.emplace_back(component);
    return component != nullptr;
}

bool ComponentList::connectComponents()
{
    IComponentPin* output = nullptr;
    for (const IPtr<IComponent>& component : components_) {
        IComponentPin* input = component->getPin(PinIndex::Input);
        // The first node has nothing before it, so its input goes unchecked. A node without an
        // output ends its row: the one after it starts afresh and needs no input.
        if (output && !(input && input->connect(output) && output->connect(input)))
            return false;
        output = component->getPin(PinIndex::Output);
    }
    return true;
}

IComponent* ComponentList::getComponent(uint32_t index)
{
    return index < components_.size() ? components_[index].get() : nullptr;
}

bool ComponentChain::addComponents(const std::vector<ComponentDescriptor>& descriptors)
{
    ComponentNodeFactory factory;
    const auto list = makeObject<ComponentList>();
    for (const ComponentDescriptor& descriptor : descriptors) {
        if (!list->addComponent(adopt(factory.createNode(descriptor)).get()))
            return false;
    }
    if (!list->connectComponents())
        return false;
    addComponentList(list);
    return true;
}

IComponentObject* ComponentChain::findComponent(uint32_t mask) const
{
    IComponentObject* found = nullptr;
    forEachNode([&](IComponent& node) {
        // The walk cannot stop early, so the first match is kept: mask 6 takes a node of type 4
        // and ignores a later one of type 2.
        if (!found && (node.getTypeMask() & mask) != 0)
            found = node.getObject();
    });
    return found;
}

uint32_t ComponentChain::controlNodes(uint32_t code) const
{
    uint32_t answers = 0;
    forEachNode([&](IComponent& node) { answers |= node.control(code); });
    return answers;
}

} // namespace Tollerwyn::Video
