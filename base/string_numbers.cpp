/*
 * Reads numbers from text and writes them into it. The scan methods share one template, which
 * tries a C parser on an 8-bit copy, so the text itself keeps its width. Numbers are written
 * through format. The trailing-number methods look at the digits that end a text, and
 * nextTrailingNumber cuts them off and appends the new ones.
 */
#include "base/string.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tollerwyn {

namespace {

/// `parse` is of the `strtol` kind. The copy gives it a terminated 8-bit text.
template <class Value, class Parse>
bool scan(String copy, Value& value, uint32_t offset, bool scanToEnd, Parse parse)
{
    // On failure `value` is left alone, which trailingNumber relies on to return its fallback.
    if (!copy.toMultiByte() || offset >= static_cast<uint32_t>(copy.length()))
        return false;
    for (const char* at = copy.text8() + offset; *at; ++at) {
        char* end = nullptr;
        const auto number = parse(at, &end);
        // An unmoved `end` means that no number starts here. With `scanToEnd` the next character
        // is tried, so "Take 12" gives 12 from offset 0; without it only the offset counts, though
        // the parser skips leading spaces.
        if (end != at) {
            value = static_cast<Value>(number);
            return true;
        }
        if (!scanToEnd)
            break;
    }
    return false;
}

constexpr auto kSigned = [](const char* text, char** end) { return std::strtoll(text, end, 10); };
constexpr auto kUnsigned = [](const char* text, char** end) { return std::strtoull(text, end, 10); };
constexpr auto kHexadecimal = [](const char* text, char** end) { return std::strtoull(text, end, 16); };
constexpr auto kReal = [](const char* text, char** end) { return std::strtod(text, end); };

/// The decimals that a double can fill with true digits, and no more than `limit`.
int significantDecimals(double value, uint32_t limit)
{
    constexpr double kMostDecimals = 1074;
    const double exponent = std::floor(std::log10(std::abs(value)));
    const double decimals = (exponent < 0 ? 14 : 16) - exponent;
    return static_cast<int>(std::min<double>(limit, decimals >= 0 ? decimals : kMostDecimals));
}

} // namespace

bool StringView::scanInt64(int64_t& value, uint32_t offset, bool scanToEnd) const
{
    return scan(String(*this), value, offset, scanToEnd, kSigned);
}

bool StringView::scanUInt64(uint64_t& value, uint32_t offset, bool scanToEnd) const
{
    return scan(String(*this), value, offset, scanToEnd, kUnsigned);
}

bool StringView::scanInt32(int32_t& value, uint32_t offset, bool scanToEnd) const
{
    return scan(String(*this), value, offset, scanToEnd, kSigned);
}

bool StringView::scanUInt32(uint32_t& value, uint32_t offset, bool scanToEnd) const
{
    return scan(String(*this), value, offset, scanToEnd, kUnsigned);
}

bool StringView::scanHexByte(uint8_t& value, uint32_t offset, bool scanToEnd) const
{
    return scan(String(*this), value, offset, scanToEnd, kHexadecimal);
}

bool StringView::scanDouble(double& value, uint32_t offset, bool scanToEnd) const
{
    String copy(*this);
    // Lets "3,5" be read as 3.5. Only the first comma from the offset on is changed, and only in
    // the copy.
    if (const int32_t comma = copy.findNext(static_cast<int32_t>(offset), ','); comma != kNotFound)
        copy.setChar(comma, '.');
    return scan(std::move(copy), value, offset, scanToEnd, kReal);
}

// A width other than 0 must match the number of digits exactly: "Take007" gives 4 for a width of
// 3, but kNotFound for 2.
int32_t StringView::trailingNumberIndex(uint32_t width) const
{
    uint32_t start = length_;
    while (start > 0 && isDigitAt(start - 1))
        --start;
    const uint32_t digits = length_ - start;
    return digits == 0 || (width != 0 && digits != width) ? kNotFound : static_cast<int32_t>(start);
}

int64_t StringView::trailingNumber(int64_t fallback) const
{
    if (const int32_t index = trailingNumberIndex(); index != kNotFound)
        StringView(*this, index).scanInt64(fallback);
    return fallback;
}

String& String::formatDouble(double value, uint32_t maxPrecision)
{
    constexpr double kIntegerLimit = 0x1p63;
    const bool wide = wide_;
    // The upper limit is excluded because 2^63 itself does not fit into `int64_t`. NaN fails the
    // comparisons and is printed by the other branch.
    if (value >= -kIntegerLimit && value < kIntegerLimit && (maxPrecision == 0 || std::round(value) == value)) {
        format("%I64d", static_cast<int64_t>(value));
    } else {
        format("%.*f", significantDecimals(value, maxPrecision), value);
        if (const size_t point = units<char>().find('.'); point != std::string_view::npos) {
            // "2.500000" is cut at index 3 to "2.5". If only zeros follow the point, as in
            // "0.000000", the point goes too and "0" is left.
            const size_t last = units<char>().find_last_not_of('0');
            remove(static_cast<uint32_t>(last == point ? point : last + 1));
        }
    }
    // The 8-bit formats above made the string 8-bit, so its former width is restored.
    if (wide)
        toWideString();
    return *this;
}

bool String::nextTrailingNumber(uint32_t width, char16_t separator, uint32_t minNumber, bool onlyFormat)
{
    constexpr uint32_t kMaxWidth = 32;
    if (width > kMaxWidth)
        return false;
    int64_t number = 1;
    if (const int32_t index = trailingNumberIndex(); index != kNotFound) {
        // The limit leaves room to add 1 without overflow.
        number = std::min(trailingNumber(), INT64_MAX - 1) + (onlyFormat ? 0 : 1);
        // The separator goes along with the digits, as it is put back below: "Take#01" becomes
        // "Take", then "Take#" and "Take#02".
        remove(separator && index > 0 && charEquals(index - 1, separator) ? index - 1 : index);
    }
    String digits;
    // The width is a minimum, so 99 with a width of 2 is followed by 100.
    digits.format("%0*u", static_cast<int>(width), static_cast<uint32_t>(std::max<int64_t>(number, minNumber)));
    if (wide_)
        digits.toWideString();
    // A name that was only a number gets no separator: "07" becomes "08" with a width of 2.
    if (separator && !isEmpty())
        setChar(length_, separator);
    append(digits);
    return true;
}

} // namespace Tollerwyn
