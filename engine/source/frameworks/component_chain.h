#pragma once

#include "engine/source/frameworks/component.h"

#include <vector>

namespace Tollerwyn::Video {

/// Owns nodes in processing order.
class ComponentList final : public Implements<IComponentList> {
public:
    bool addComponent(IComponent* component) override;
    bool connectComponents() override;
    uint32_t getComponentCount() override { return static_cast<uint32_t>(components_.size()); }
    IComponent* getComponent(uint32_t index) override;

private:
    std::vector<IPtr<IComponent>> components_;
};

/// All the components of one module.
class ComponentChain {
public:
    void addComponentList(IPtr<IComponentList> list) { lists_.push_back(std::move(list)); }
    /// Wraps the objects, connects them in this order and adds them as one list. False, with nothing added, if an
    /// object is missing or the pins do not match.
    bool addComponents(const std::vector<ComponentDescriptor>& descriptors);

    /// The borrowed working object of the first node whose type shares a bit with the mask, or null.
    IComponentObject* findComponent(uint32_t mask) const;
    /// Sends the code to every working object, and answers their answers ORed together.
    template <ComponentControl Code>
    uint32_t controlComponents(Code code) const
    {
        uint32_t answers = 0;
        forEachNode([&](IComponent& node) { answers |= sendControl(*node.getObject(), code); });
        return answers;
    }
    /// The same to the nodes themselves.
    uint32_t controlNodes(uint32_t code) const;

private:
    template <class Action>
    void forEachNode(Action action) const
    {
        for (const IPtr<IComponentList>& list : lists_) {
            for (uint32_t index = 0; index < list->getComponentCount(); ++index)
                action(*list->getComponent(index));
        }
    }

    std::vector<IPtr<IComponentList>> lists_;
};

} // namespace Tollerwyn::Video
