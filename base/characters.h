#pragma once

#include "platform/text.h"

#include <optional>

// Single characters: `char` in the ANSI code page, `char16_t` in UTF-16.

namespace Tollerwyn {

using Platform::CodePage;

template <class Char>
constexpr char16_t unitOf(Char c)
{
    return static_cast<std::make_unsigned_t<Char>>(c);
}

/// A character of either width, for operations that take both.
class Character {
public:
    Character(char c) : unit_(unitOf(c)), wide_(false) {}
    Character(char16_t c) : unit_(c), wide_(true) {}

    bool isWide() const { return wide_; }
    bool isZero() const { return unit_ == 0; }
    /// Nothing if it does not convert to exactly one unit.
    template <class Char>
    std::optional<Char> as() const;

private:
    char16_t unit_;
    bool wide_;
};

template <class Char>
constexpr bool isAsciiChar(Char c)
{
    return unitOf(c) < 0x80;
}

template <class Char>
constexpr bool isDigitChar(Char c)
{
    return c >= '0' && c <= '9';
}

bool isSpaceChar(char c);
bool isSpaceChar(char16_t c);
bool isAlphaChar(char c);
bool isAlphaChar(char16_t c);
char lowerChar(char c);
char16_t lowerChar(char16_t c);
char upperChar(char c);
char16_t upperChar(char16_t c);

template <class Char>
bool isAlnumChar(Char c)
{
    return isAlphaChar(c) || isDigitChar(c);
}

/// Digits and signs are both upper and lower.
template <class Char>
bool isUpperChar(Char c)
{
    return upperChar(c) == c;
}

template <class Char>
bool isLowerChar(Char c)
{
    return lowerChar(c) == c;
}

/// Both convert a terminated text, and answer the units written with the terminator, or 0 on failure. With a capacity
/// of 0 they only measure. An empty source makes `multiByteToWide` write an empty text and answer 0.
int32_t multiByteToWide(char16_t* destination, const char* source, int32_t capacity, CodePage = CodePage::Ansi);
int32_t wideToMultiByte(char* destination, const char16_t* source, int32_t capacity, CodePage = CodePage::Ansi);

} // namespace Tollerwyn
