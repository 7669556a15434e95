#include "base/characters.h"

#include <cctype>

namespace Tollerwyn {

namespace {

char changeCase(char c, char16_t (*change)(char16_t))
{
    const std::optional<char16_t> wide = Character(c).as<char16_t>();
    if (!wide)
        return c;
    const char16_t changed = change(*wide);
    const char narrow = Character(changed).as<char>().value_or(c);
    // The code page may lack the other case, and answer a substitute.
    return Character(narrow).as<char16_t>() == changed ? narrow : c;
}

} // namespace

template <class Char>
std::optional<Char> Character::as() const
{
    if (wide_ == (sizeof(Char) == sizeof(char16_t)) || isAsciiChar(unit_))
        return static_cast<Char>(unit_);
    Char converted{};
    size_t count = 0;
    if constexpr (std::is_same_v<Char, char>) {
        count = Platform::encodeText({&unit_, 1}, {&converted, 1}, CodePage::Ansi);
    } else {
        const auto byte = static_cast<char>(unit_);
        count = Platform::decodeText({&byte, 1}, {&converted, 1}, CodePage::Ansi);
    }
    return count == 1 ? std::optional(converted) : std::nullopt;
}

template std::optional<char> Character::as() const;
template std::optional<char16_t> Character::as() const;

bool isSpaceChar(char c)
{
    return std::isspace(unitOf(c));
}

bool isSpaceChar(char16_t c)
{
    return Platform::isSpace(c);
}

bool isAlphaChar(char c)
{
    return std::isalpha(unitOf(c));
}

bool isAlphaChar(char16_t c)
{
    return Platform::isLetter(c);
}

char lowerChar(char c)
{
    return changeCase(c, Platform::lowerCase);
}

char16_t lowerChar(char16_t c)
{
    return Platform::lowerCase(c);
}

char upperChar(char c)
{
    return changeCase(c, Platform::upperCase);
}

char16_t upperChar(char16_t c)
{
    return Platform::upperCase(c);
}

int32_t multiByteToWide(char16_t* destination, const char* source, int32_t capacity, CodePage codePage)
{
    if (capacity < 0)
        return 0;
    if (!source || !*source) {
        if (destination && capacity > 0)
            *destination = 0;
        return 0;
    }
    const std::string_view terminated(source, std::string_view(source).size() + 1);
    return static_cast<int32_t>(Platform::decodeText(terminated, {destination, size_t(capacity)}, codePage));
}

int32_t wideToMultiByte(char* destination, const char16_t* source, int32_t capacity, CodePage codePage)
{
    if (!source || capacity < 0)
        return 0;
    const std::u16string_view terminated(source, std::u16string_view(source).size() + 1);
    return static_cast<int32_t>(Platform::encodeText(terminated, {destination, size_t(capacity)}, codePage));
}

} // namespace Tollerwyn
