/*
 * Copies text that already has the wanted width and converts the rest, and formats printf-style
 * arguments into a string or a stream.
 */
#include "base/text_conversion.h"

#include "base/string_view.h"

#include <cstdarg>

namespace Tollerwyn {

std::u16string toWideString(const StringView& text)
{
    return text.isWide() ? std::u16string(text.units<char16_t>()) : utf8ToWide(text.units<char>());
}

std::string toUtf8String(const StringView& text)
{
    return text.isWide() ? wideToUtf8(text.units<char16_t>()) : std::string(text.units<char>());
}

std::u16string wideCStringToWide(const char16_t* text)
{
    // A string cannot be built from a null pointer, hence the empty literal.
    return text ? text : u"";
}

std::string wideCStringToUtf8(const char16_t* text)
{
    return wideToUtf8(text ? text : u"");
}

std::string formatString(const char* format, ...)
{
    char buffer[4096];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // vsnprintf() returns the length the full text would have had: 5000 is cut to 4095, the units
    // actually stored before the terminator. An error, which is negative, gives the empty string.
    return {buffer, length < 0 ? 0 : std::min(static_cast<size_t>(length), sizeof buffer - 1)};
}

int printToStream(std::FILE* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vfprintf(stream, format, arguments);
    va_end(arguments);
    return length;
}

} // namespace Tollerwyn
