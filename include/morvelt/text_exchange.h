#pragma once

#include "morvelt/unknown.h"

namespace Tollerwyn {

/// Receives a copy of an 8-bit text.
struct ITextResult : IUnknown {
    static constexpr InterfaceId<ITextResult> iid{"550798BC-8720-49DB-8492-0A153B50B7A8"};

    virtual void setText(const char* text) = 0;
};

/// Holds a text, either 8-bit (in the ANSI code page) or UTF-16.
struct ITextString : IUnknown {
    static constexpr InterfaceId<ITextString> iid{"F99DB7A3-0FC1-4821-800B-0CF98E348EDF"};

    virtual void setText8(const char* text) = 0;
    virtual void setText16(const char16_t* text) = 0;
    /// Asking for the other width converts the held text, which ends the life of pointers handed out before.
    virtual const char* getText8() = 0;
    virtual const char16_t* getText16() = 0;
    /// Adopts a terminated text that came from `malloc`.
    virtual void take(void* text, bool isWide) = 0;
    virtual bool isWideString() = 0;
};

} // namespace Tollerwyn
