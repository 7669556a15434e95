/*
 * Forwards to the attached container, and until there is one queues listeners and answers the rest
 * itself.
 */
#include "engine/source/playback/attributes_proxy.h"

#include "base/pointer_array.h"

namespace Tollerwyn::Video {

bool AttributesProxy::attach(IAttributesContainer* container)
{
    if (container_ || !container)
        return false;
    container_ = IPtr(container);
    // The queue is emptied before the loop and container_ is already set, so a listener that adds
    // or removes another during it reaches the container, not the list being walked.
    for (IAttributesListener* listener : std::exchange(pendingListeners_, {}))
        container_->addListener(listener);
    return true;
}

Result AttributesProxy::queryInterface(const Uid& id, void** object)
{
    return container_ ? container_->queryInterface(id, object) : Implements::queryInterface(id, object);
}

void AttributesProxy::addListener(IAttributesListener* listener)
{
    if (container_)
        container_->addListener(listener);
    else
        guarded([&] { pendingListeners_.push_back(listener); });
}

void AttributesProxy::removeListener(IAttributesListener* listener)
{
    if (container_)
        container_->removeListener(listener);
    else
        removeValue(pendingListeners_, listener);
}

} // namespace Tollerwyn::Video
