#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Tollerwyn::Platform {

/// The encoding of an 8-bit text, by its Windows number. Other numbers work too. On Linux, Ansi is 1252.
enum class CodePage : uint32_t { Ansi = 0, Western = 1252, Utf8 = 65001 };

/// Empty if the text is not valid UTF-8 throughout.
std::u16string utf8ToWide(std::string_view text);
/// An unpaired surrogate becomes U+FFFD.
std::string wideToUtf8(std::u16string_view text);

// The next three answer how many units they wrote, or, for an empty `out`, how many they would. They answer 0 on
// failure and when `out` is too small. A zero is a character like any other.

/// Fails on bytes that are invalid in the code page.
size_t decodeText(std::string_view text, std::span<char16_t> out, CodePage codePage);
/// Characters that the code page lacks become its default character.
size_t encodeText(std::u16string_view text, std::span<char> out, CodePage codePage);
/// Joins letters and their combining marks. Linux knows the Latin letters below U+0180.
size_t precomposeText(std::u16string_view text, std::span<char16_t> out);

char16_t lowerCase(char16_t unit);
char16_t upperCase(char16_t unit);
bool isLetter(char16_t unit);
bool isSpace(char16_t unit);

} // namespace Tollerwyn::Platform
