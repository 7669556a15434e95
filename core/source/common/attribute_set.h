#pragma once

#include "morvelt/iptr.h"
#include "morvelt/media_attributes.h"

namespace Tollerwyn::Video {

/// A borrowed attribute set, possibly null. It lets a function take a raw and an owning pointer alike.
class AttributeSetRef {
public:
    AttributeSetRef(IMediaAttributes* set) : set_(set) {}
    AttributeSetRef(const IPtr<IMediaAttributes>& set) : set_(set.get()) {}
    AttributeSetRef(std::nullptr_t) {}

    operator IMediaAttributes*() const { return set_; }
    IMediaAttributes* operator->() const { return set_; }

private:
    IMediaAttributes* set_ = nullptr;
};

/// A new, empty set. A key may be added to it while other threads read it, as happens to a stream's media info when
/// its frame index is built. Overwriting and removing must be kept apart from readers, who borrow the entries' texts.
IPtr<IMediaAttributes> createMediaAttributes();

IPtr<IMediaAttributes> queryMediaAttributes(IUnknown* object);
IPtr<IMediaAttributes2> queryMediaAttributes2(AttributeSetRef set);

// These work on sets of any implementation, and answer false for a null one.

/// Entries of the target that the source lacks stay. False also if both are the same set.
bool copyMediaAttributes(AttributeSetRef source, AttributeSetRef target);
bool clearMediaAttributes(AttributeSetRef set);
/// False if the callback ended the walk.
bool forEachMediaAttribute(AttributeSetRef set, void* context, AttributeVisitCallback callback);

/// The same with a callable `bool(const AttributeVisit&)`.
template <class Visitor>
bool forEachMediaAttribute(AttributeSetRef set, Visitor visitor)
{
    return forEachMediaAttribute(
        set, &visitor, [](const AttributeVisit* visit) { return (*static_cast<Visitor*>(visit->context))(*visit); });
}

} // namespace Tollerwyn::Video
