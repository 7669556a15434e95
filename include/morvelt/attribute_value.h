#pragma once

#include "morvelt/unknown.h"

#include <cstddef>
#include <cstdlib>

namespace Tollerwyn {

/// A tagged value on its way into or out of an attribute set. With the owner bit it owns its text (from `malloc`) or
/// one reference of its object, and whoever receives it must clear it; the destructor does.
struct AttributeValue {
    enum Type : uint16_t {
        kEmpty = 0,
        kInteger = 1,
        kDouble = 2,
        kText8 = 4,
        kObject = 8,
        kOwner = 16,
        kText16 = 32,
    };

    uint16_t type = kEmpty;
    union {
        int64_t integer = 0;
        double real;
        const char* text8;
        const char16_t* text16;
        IUnknown* object;
    };

    AttributeValue() = default;
    explicit AttributeValue(int64_t value) : type(kInteger), integer(value) {}
    explicit AttributeValue(int32_t value) : type(kInteger), integer(value) {}
    explicit AttributeValue(double value) : type(kDouble), real(value) {}
    /// Texts and objects are borrowed.
    explicit AttributeValue(const char* value) : type(kText8), text8(value) {}
    explicit AttributeValue(const char16_t* value) : type(kText16), text16(value) {}
    explicit AttributeValue(IUnknown* value) : type(kObject), object(value) {}
    AttributeValue(const AttributeValue&) = delete;
    AttributeValue& operator=(const AttributeValue&) = delete;
    ~AttributeValue() { clear(); }

    /// The type without the owner bit.
    Type kind() const { return static_cast<Type>(type & ~kOwner); }

    /// A value of another kind reads as zero. Texts and objects stay this value's.
    int64_t asInteger() const { return kind() == kInteger ? integer : 0; }
    double asDouble() const { return kind() == kDouble ? real : 0.0; }
    const char* asText8() const { return kind() == kText8 ? text8 : nullptr; }
    const char16_t* asText16() const { return kind() == kText16 ? text16 : nullptr; }
    IUnknown* asObject() const { return kind() == kObject ? object : nullptr; }

    void clear()
    {
        if (type & kOwner) {
            if (type & kText8)
                std::free(const_cast<char*>(text8));
            else if (type & kText16)
                std::free(const_cast<char16_t*>(text16));
            else if ((type & kObject) && object)
                object->release();
        }
        type = kEmpty;
        integer = 0;
    }
};
static_assert(sizeof(AttributeValue) == 16 && offsetof(AttributeValue, integer) == 8);

} // namespace Tollerwyn
