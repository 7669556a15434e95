#pragma once

#include "morvelt/implements.h"
#include "morvelt/player.h"

#include <vector>

namespace Tollerwyn::Video {

/// Stands in for the host's preferences, and keeps their listeners until the host has attached them.
class AttributesProxy final : public Implements<IAttributesContainer> {
public:
    /// False for null, and when one is attached already.
    bool attach(IAttributesContainer* container);

    Result queryInterface(const Uid& id, void** object) override;
    IMediaAttributes* getAttributes() override { return container_ ? container_->getAttributes() : nullptr; }
    Result notifyChanged() override { return container_ ? container_->notifyChanged() : Result::False; }
    void addListener(IAttributesListener* listener) override;
    void removeListener(IAttributesListener* listener) override;

private:
    IPtr<IAttributesContainer> container_;
    std::vector<IAttributesListener*> pendingListeners_;
};

} // namespace Tollerwyn::Video
