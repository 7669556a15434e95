/*
 * Converts text between code pages and UTF-16, joins letters with combining marks, and classifies
 * single UTF-16 units. decodeText and encodeText both run through the free convert, which copies
 * plain ASCII directly where it can and otherwise drives an iconv handle, dealing one by one with
 * the units that iconv refuses. These two and precomposeText write through Output, so an empty
 * span measures the length, and a span that is too small gives 0 although its front has been
 * written. Decoding invalid input also gives 0.
 */
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <iconv.h>

namespace Tollerwyn::Platform {

namespace {

/// Counts output, and stores it while it fits.
template <class Char>
class Output {
public:
    explicit Output(std::span<Char> out) : out_(out) {}

    void put(Char unit)
    {
        if (count_ < out_.size())
            out_[count_] = unit;
        ++count_;
    }

    // After 3 units, an empty span gives 3, a span of 3 gives 3 and a span of 2 gives 0. Empty
    // text gives 0 as well, so 0 alone does not prove a failure.
    size_t result() const { return out_.empty() || count_ <= out_.size() ? count_ : 0; }

private:
    std::span<Char> out_;
    size_t count_ = 0;
};

/// One direction between a code page and UTF-16.
class Converter {
public:
    Converter(CodePage codePage, bool toWide)
    {
        char name[16] = "UTF-8";
        if (codePage != CodePage::Utf8)
            std::snprintf(name, sizeof name, "CP%u", static_cast<unsigned>(codePage));
        // iconv_open takes the target first. Naming the byte order keeps iconv from writing a byte
        // order mark.
        handle_ = toWide ? iconv_open("UTF-16LE", name) : iconv_open(name, "UTF-16LE");
    }
    Converter(const Converter&) = delete;
    ~Converter()
    {
        if (isOpen())
            iconv_close(handle_);
    }

    bool isOpen() const { return reinterpret_cast<intptr_t>(handle_) != -1; }

    /// Converts up to the end, or up to a character that cannot be converted, and removes what is done from `text`.
    template <class From, class To>
    void convert(std::basic_string_view<From>& text, Output<To>& output)
    {
        auto* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
        size_t inLeft = text.size() * sizeof(From);
        for (bool more = true; more;) {
            std::array<To, 256> chunk;
            auto* out = reinterpret_cast<char*>(chunk.data());
            size_t outLeft = sizeof chunk;
            // E2BIG means only that the chunk is full, so the loop empties it and goes on. Any
            // other error ends the loop with the refused input still at the front of `text`.
            more = iconv(handle_, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) && errno == E2BIG;
            for (const To unit : std::span(chunk).first(chunk.size() - outLeft / sizeof(To)))
                output.put(unit);
        }
        text.remove_prefix(text.size() - inLeft / sizeof(From));
    }

private:
    iconv_t handle_;
};

/// Windows maps the five bytes that code page 1252 leaves undefined to the control characters of the same value.
bool isWesternGap(char16_t unit)
{
    return std::u16string_view(u"\x81\x8D\x8F\x90\x9D").find(unit) != std::u16string_view::npos;
}

/// `substitute` gets each unit that cannot be converted, and answers whether to go on.
template <class From, class To, class Substitute>
size_t convert(std::basic_string_view<From> text, std::span<To> out, CodePage codePage, Substitute substitute)
{
    using Unit = std::make_unsigned_t<From>;
    if (codePage == CodePage::Ansi)
        codePage = CodePage::Western;
    Output output(out);
    // Other code pages may give a byte below 0x80 another meaning, so they go through iconv even
    // for plain ASCII.
    const bool extendsAscii = codePage == CodePage::Western || codePage == CodePage::Utf8;
    // The parameter type makes the unit unsigned. Where char is signed, the byte 0xE9 would
    // otherwise be negative and pass as ASCII.
    if (extendsAscii && std::ranges::all_of(text, [](Unit unit) { return unit < 0x80; })) {
        for (const From unit : text)
            output.put(static_cast<To>(unit));
        return output.result();
    }
    Converter converter(codePage, sizeof(To) == sizeof(char16_t));
    if (!converter.isOpen())
        return 0;
    for (converter.convert(text, output); !text.empty(); converter.convert(text, output)) {
        const auto unit = static_cast<Unit>(text.front());
        if (codePage == CodePage::Western && isWesternGap(unit))
            output.put(static_cast<To>(unit));
        else if (!substitute(output))
            return 0;
        // Dropping one unit per pass guarantees progress. A surrogate pair that the target code
        // page lacks is therefore replaced twice, once for each half.
        text.remove_prefix(1);
    }
    return output.result();
}

/// A combining mark, the letters that take it, and what they become.
struct Composition {
    char16_t mark;
    std::u16string_view letters;
    // Runs parallel to `letters`: the letter at index 3 becomes the unit at index 3, so both
    // strings of a row must keep the same length.
    std::u16string_view composed;
};

constexpr Composition kCompositions[] = {
    {0x0300, u"AEIOUaeiou", u"ÀÈÌÒÙàèìòù"},
    {0x0301, u"AEIOUYaeiouyCcLlNnRrSsZz", u"ÁÉÍÓÚÝáéíóúýĆćĹĺŃńŔŕŚśŹź"},
    {0x0302, u"AEIOUaeiouCcGgHhJjSsWwYy", u"ÂÊÎÔÛâêîôûĈĉĜĝĤĥĴĵŜŝŴŵŶŷ"},
    {0x0303, u"ANOanoIiUu", u"ÃÑÕãñõĨĩŨũ"},
    {0x0304, u"AaEeIiOoUu", u"ĀāĒēĪīŌōŪū"},
    {0x0306, u"AaEeGgIiOoUu", u"ĂăĔĕĞğĬĭŎŏŬŭ"},
    {0x0307, u"CcEeGgIZz", u"ĊċĖėĠġİŻż"},
    {0x0308, u"AEIOUaeiouyY", u"ÄËÏÖÜäëïöüÿŸ"},
    {0x030A, u"AaUu", u"ÅåŮů"},
    {0x030B, u"OoUu", u"ŐőŰű"},
    {0x030C, u"CcDdEeLlNnRrSsTtZz", u"ČčĎďĚěĽľŇňŘřŠšŤťŽž"},
    {0x0327, u"CcGgKkLlNnRrSsTt", u"ÇçĢģĶķĻļŅņŖŗŞşŢţ"},
    {0x0328, u"AaEeIiUu", u"ĄąĘęĮįŲų"},
};

/// Zero if the two do not join.
char16_t composed(char16_t letter, char16_t mark)
{
    const auto* row = std::ranges::find(kCompositions, mark, &Composition::mark);
    const size_t index = row == std::end(kCompositions) ? std::u16string_view::npos : row->letters.find(letter);
    return index == std::u16string_view::npos ? u'\0' : row->composed[index];
}

/// Character classes must not depend on the locale that the host has set.
locale_t unicodeLocale()
{
    struct Locale {
        locale_t handle = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        // Where C.UTF-8 is not installed, the plain C locale serves, which knows only ASCII
        // letters.
        Locale() { handle = handle ? handle : newlocale(LC_CTYPE_MASK, "C", nullptr); }
        ~Locale() { freelocale(handle); }
    };
    static const Locale locale;
    return locale.handle;
}

} // namespace

size_t decodeText(std::string_view text, std::span<char16_t> out, CodePage codePage)
{
    return convert(text, out, codePage, [](Output<char16_t>&) { return false; });
}

size_t encodeText(std::u16string_view text, std::span<char> out, CodePage codePage)
{
    const std::string_view replacement = codePage == CodePage::Utf8 ? "\xEF\xBF\xBD" : "?";
    return convert(text, out, codePage, [&](Output<char>& output) {
        for (const char byte : replacement)
            output.put(byte);
        return true;
    });
}

size_t precomposeText(std::u16string_view text, std::span<char16_t> out)
{
    Output output(out);
    for (size_t i = 0; i < text.size(); ++i) {
        // U+0041 U+0301 becomes the single unit U+00C1. The joined letter is not tried against a
        // further mark, which is copied as it stands.
        const char16_t joined = i + 1 < text.size() ? composed(text[i], text[i + 1]) : u'\0';
        output.put(joined ? joined : text[i]);
        i += joined ? 1 : 0;
    }
    return output.result();
}

char16_t lowerCase(char16_t unit)
{
    // A character beyond U+FFFF arrives as two surrogates, neither of which has a case, so it
    // stays unchanged.
    return static_cast<char16_t>(towlower_l(unit, unicodeLocale()));
}

char16_t upperCase(char16_t unit)
{
    return static_cast<char16_t>(towupper_l(unit, unicodeLocale()));
}

bool isLetter(char16_t unit)
{
    return iswalpha_l(unit, unicodeLocale());
}

bool isSpace(char16_t unit)
{
    return iswspace_l(unit, unicodeLocale());
}

} // namespace Tollerwyn::Platform
