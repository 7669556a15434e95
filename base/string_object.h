/*
 * Lets a holder of either text interface fill or read a String: the overrides forward to the
 * String base, the setters through assign() and the getters through text8() and text16().
 */
#pragma once

#include "base/object.h"
#include "base/string.h"
#include "morvelt/text_exchange.h"

namespace Tollerwyn {

/// A String that another component can write into.
class StringObject final : public Named<StringObject, Extends<FObject, ITextResult, ITextString>>, public String {
public:
    static constexpr const char* kClassName = "StringObject";

    StringObject() = default;
    explicit StringObject(const StringView& text) : String(text) {}

    void setText(const char* text) override { assign(text); }
    void setText8(const char* text) override { assign(text); }
    void setText16(const char16_t* text) override { assign(text); }
    const char* getText8() override { return text8(); }
    const char16_t* getText16() override { return text16(); }
    // The qualified name is needed because the override has the same signature; an unqualified
    // call would recurse without end.
    void take(void* text, bool isWide) override { String::take(text, isWide); }
    bool isWideString() override { return isWide(); }
};

} // namespace Tollerwyn
