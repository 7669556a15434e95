#pragma once

#include "morvelt/unknown.h"

namespace Tollerwyn {

struct AttributeValue;

/// The host's store of persistent values.
struct IAttributeArchive : IUnknown {
    virtual Result set(const char* id, const AttributeValue& value) = 0;
    virtual void reserved4() {}
    virtual void reserved5() {}
    virtual Result get(const char* id, AttributeValue& value) = 0;
};

} // namespace Tollerwyn
