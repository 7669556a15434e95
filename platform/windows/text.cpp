#include "platform/text.h"

#include <algorithm>
#include <climits>
#include <cwctype>
#include <windows.h>

namespace Tollerwyn::Platform {

namespace {

bool isConvertible(size_t length)
{
    return length > 0 && length <= INT_MAX;
}

int capacity(size_t size)
{
    return static_cast<int>(std::min<size_t>(size, INT_MAX));
}

const wchar_t* native(const char16_t* text)
{
    return reinterpret_cast<const wchar_t*>(text);
}

wchar_t* native(char16_t* text)
{
    return reinterpret_cast<wchar_t*>(text);
}

} // namespace

size_t decodeText(std::string_view text, std::span<char16_t> out, CodePage codePage)
{
    if (!isConvertible(text.size()))
        return 0;
    return MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, text.data(),
                               static_cast<int>(text.size()), native(out.data()), capacity(out.size()));
}

size_t encodeText(std::u16string_view text, std::span<char> out, CodePage codePage)
{
    if (!isConvertible(text.size()))
        return 0;
    return WideCharToMultiByte(static_cast<UINT>(codePage), 0, native(text.data()), static_cast<int>(text.size()),
                               out.data(), capacity(out.size()), nullptr, nullptr);
}

size_t precomposeText(std::u16string_view text, std::span<char16_t> out)
{
    if (!isConvertible(text.size()))
        return 0;
    return FoldStringW(MAP_PRECOMPOSED, native(text.data()), static_cast<int>(text.size()), native(out.data()),
                       capacity(out.size()));
}

char16_t lowerCase(char16_t unit)
{
    CharLowerBuffW(native(&unit), 1);
    return unit;
}

char16_t upperCase(char16_t unit)
{
    CharUpperBuffW(native(&unit), 1);
    return unit;
}

bool isLetter(char16_t unit)
{
    return std::iswalpha(unit);
}

bool isSpace(char16_t unit)
{
    return std::iswspace(unit);
}

} // namespace Tollerwyn::Platform
