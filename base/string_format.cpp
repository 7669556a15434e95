/*
 * Prints printf-like patterns into text of the pattern's width. A Formatter does all the work in
 * its constructor: it walks the pattern once, takes each argument as its conversion asks, and
 * collects the output in a fixed array. The string is assigned only after that, so an argument may
 * point into the string being formatted. Arguments are read in the order of the pattern and must
 * have the types it names, or those after them are misread.
 */
#include "base/string.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

// The C libraries disagree on "%I64d" and on what "%s" means in a wide format, and only one of them has UTF-16 formats.
// So formats are taken apart here, and the library prints just the numbers.

namespace Tollerwyn {

namespace {

constexpr int kBufferSize = 4096;

enum class ArgumentSize { Default, Byte, Short, Long, Int64, LongDouble };

/// One conversion of a format.
struct Conversion {
    // At most seven flags are stored, so the last element stays zero and ends the text for "%s" in
    // printNumber.
    std::array<char, 8> flags{};
    int width = 0; ///< Negative to align left.
    // Negative means not given, which is also how `snprintf` takes it through "*".
    int precision = -1;
    ArgumentSize size = ArgumentSize::Default;
    char type = 0;
};

template <class Char>
class Formatter {
public:
    Formatter(const Char* pattern, va_list arguments) : at_(pattern)
    {
        // Reading from a copy leaves the caller's list where it was.
        va_copy(arguments_, arguments);
        while (at_ && *at_) {
            if (accept("%"))
                print(parseConversion());
            else
                put(*at_++);
        }
        va_end(arguments_);
    }

    StringView result() const { return {text_.data(), length_}; }

private:
    static constexpr bool kWide = sizeof(Char) > 1;

    // Moves on only if the whole token matches. The zero that ends the pattern differs from every
    // token character, so the comparison stops there and needs no length.
    bool accept(std::string_view token)
    {
        const bool matches =
            std::ranges::mismatch(token.begin(), token.end(), at_, std::unreachable_sentinel).in1 == token.end();
        at_ += matches ? token.size() : 0;
        return matches;
    }

    int parseCount()
    {
        if (accept("*"))
            return std::clamp(va_arg(arguments_, int), -kBufferSize, kBufferSize);
        int count = 0;
        // Limiting the count at each digit keeps it from overflowing: "99999" goes 9, 99, 999,
        // 4096, 4096. Without digits the count is 0, so "%.f" has a precision of 0.
        while (isDigitChar(*at_))
            count = std::min(count * 10 + (*at_++ - '0'), kBufferSize);
        return count;
    }

    ArgumentSize parseSize()
    {
        using enum ArgumentSize;
        // The first match wins, so a longer prefix must stand before its own beginning. With "l"
        // ahead of "ll", "%lld" would leave "ld" behind and take the second "l" for the type.
        constexpr std::pair<std::string_view, ArgumentSize> kPrefixes[] = {
            {"I64", Int64}, {"I32", Default}, {"I", Int64}, {"ll", Int64}, {"z", Int64}, {"j", Int64},
            {"t", Int64},   {"hh", Byte},     {"h", Short}, {"l", Long},   {"w", Long},  {"L", LongDouble}};
        for (const auto& [prefix, size] : kPrefixes) {
            if (accept(prefix))
                return size;
        }
        return Default;
    }

    Conversion parseConversion()
    {
        Conversion conversion;
        bool left = false;
        for (size_t count = 0; StringView("-+ #0").findNext(0, *at_) != StringView::kNotFound; ++at_) {
            // Noted apart from the stored flags, because printText knows alignment only by the
            // sign of the width.
            left |= *at_ == '-';
            if (count + 1 < conversion.flags.size())
                conversion.flags[count++] = static_cast<char>(*at_);
        }
        conversion.width = parseCount();
        // A "*" argument may be negative already, and `abs` keeps "-" from turning it back to the
        // right.
        if (left)
            conversion.width = -std::abs(conversion.width);
        if (accept("."))
            conversion.precision = parseCount();
        conversion.size = parseSize();
        // If the pattern ends inside a conversion, `at_` stays on the zero and the type stays 0.
        // Nothing is printed then, and the constructor's loop ends.
        if (*at_)
            conversion.type = static_cast<char>(*at_++);
        return conversion;
    }

    void print(const Conversion& conversion)
    {
        const auto isOneOf = [&](std::string_view types) { return types.find(conversion.type) != types.npos; };
        // Integers are always printed with "ll", since takeInteger widens them. An unknown type
        // prints itself and takes no argument, which is how "%%" becomes "%".
        if (isOneOf("di"))
            printNumber(conversion, "ll", takeInteger<signed char, short, int, long, long long>(conversion.size));
        else if (isOneOf("ouxX"))
            printNumber(conversion, "ll",
                        takeInteger<uint8_t, uint16_t, unsigned, unsigned long, unsigned long long>(conversion.size));
        else if (isOneOf("aAeEfFgG") && conversion.size == ArgumentSize::LongDouble)
            printNumber(conversion, "L", take<long double>());
        else if (isOneOf("aAeEfFgG"))
            printNumber(conversion, "", take<double>());
        else if (isOneOf("p"))
            printNumber(conversion, "", take<void*>());
        else if (isOneOf("sScC"))
            printText(conversion, takeText(conversion));
        else if (conversion.type)
            put(conversion.type);
    }

    template <class Value>
    Value take()
    {
        return va_arg(arguments_, Value);
    }

    template <class Byte, class Short, class Int, class Long, class Widest>
    Widest takeInteger(ArgumentSize size)
    {
        if (size == ArgumentSize::Int64)
            return va_arg(arguments_, Widest);
        if (size == ArgumentSize::Long)
            return va_arg(arguments_, Long);
        // Types narrower than `int` arrive as `int` in a variable argument list and are cut here:
        // 300 for "%hhd" prints 44.
        const Int value = va_arg(arguments_, Int);
        return size == ArgumentSize::Byte ? Byte(value) : size == ArgumentSize::Short ? Short(value) : value;
    }

    String takeText(const Conversion& conversion)
    {
        // Without a size, "%s" has the width of the format and "%S" the other one. A size
        // overrules both: "%ls" is UTF-16 and "%hs" is 8-bit in either format.
        const bool otherWidth = conversion.type == 'S' || conversion.type == 'C';
        const bool wide =
            conversion.size == ArgumentSize::Default ? kWide != otherWidth : conversion.size == ArgumentSize::Long;
        if (conversion.type == 'c' || conversion.type == 'C') {
            const int unit = va_arg(arguments_, int);
            return String().assign(wide ? Character(char16_t(unit)) : Character(char(unit)), 1);
        }
        const void* text = va_arg(arguments_, const void*);
        if (!text)
            return {"(null)", conversion.precision};
        if (wide)
            return {static_cast<const char16_t*>(text), conversion.precision};
        return {static_cast<const char*>(text), conversion.precision};
    }

    template <class Number>
    void printNumber(const Conversion& conversion, const char* size, Number number)
    {
        char pattern[24];
        // Builds a pattern such as "%-*.*lld". Width and precision are passed as arguments, so the
        // longest one, with seven flags, takes 15 of the 24 bytes.
        std::snprintf(pattern, sizeof pattern, "%%%s*.*%s%c", conversion.flags.data(), size, conversion.type);
        char digits[kBufferSize] = "";
        std::snprintf(digits, sizeof digits, pattern, conversion.width, conversion.precision, number);
        for (const char digit : std::string_view(digits))
            put(digit);
    }

    void printText(const Conversion& conversion, String text)
    {
        // The argument has been taken by now, so the conversions after a failed one still get
        // theirs.
        if (!(kWide ? text.toWideString() : text.toMultiByte()))
            return;
        // At most one of the two paddings has a positive count. For "abc" a width of 8 puts 5
        // spaces in front, and -8 gives -11 here and 5 behind.
        put(' ', conversion.width - text.length());
        for (const Char unit : text.units<Char>())
            put(unit);
        put(' ', -conversion.width - text.length());
    }

    void put(Char unit, int count = 1)
    {
        // Output past the end is dropped, but the pattern is still read to its end.
        for (; count > 0 && length_ < std::ssize(text_); --count)
            text_[length_++] = unit;
    }

    const Char* at_;
    va_list arguments_;
    std::array<Char, kWide ? kBufferSize - 1 : kBufferSize - 2> text_;
    int32_t length_ = 0;
};

} // namespace

String& String::format(const char* pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    formatArgs(pattern, arguments);
    va_end(arguments);
    return *this;
}

String& String::format(const char16_t* pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    formatArgs(pattern, arguments);
    va_end(arguments);
    return *this;
}

String& String::formatArgs(const char* pattern, va_list arguments)
{
    // The result is a view into the temporary Formatter, which lives until assign has returned.
    return assign(Formatter<char>(pattern, arguments).result());
}

String& String::formatArgs(const char16_t* pattern, va_list arguments)
{
    return assign(Formatter<char16_t>(pattern, arguments).result());
}

} // namespace Tollerwyn
