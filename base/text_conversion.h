#pragma once

#include "platform/printf_format.h"
#include "platform/text.h"

#include <cstdio>

// Between UTF-8, which standard strings hold here, and the UTF-16 of the system and the host. A conversion that fails
// gives the empty string.

namespace Tollerwyn {

class StringView;

using Platform::utf8ToWide;
using Platform::wideToUtf8;

/// An 8-bit view is taken as UTF-8.
std::u16string toWideString(const StringView& text);
std::string toUtf8String(const StringView& text);

/// A terminated text, which may be null.
std::u16string wideCStringToWide(const char16_t* text);
std::string wideCStringToUtf8(const char16_t* text);

/// Keeps the first 4095 characters.
MORVELT_PRINTF_FORMAT(1, 2) std::string formatString(const char* format, ...);
MORVELT_PRINTF_FORMAT(2, 3) int printToStream(std::FILE* stream, const char* format, ...);

} // namespace Tollerwyn
