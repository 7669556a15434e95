/*
 * Compares, searches and copies borrowed texts of either width. Most methods put their work in a
 * generic lambda: visit() runs it on the units of one text, inOneWidth() on those of two, after
 * converting a copy of the 8-bit operand if the widths differ. Searches describe direction and
 * limits in a Sweep, which tries positions and asks a predicate about each. Where a conversion
 * fails, the calling method chooses the answer, such as kNotFound or a fixed sign.
 */
#include "base/string_view.h"

#include "base/string.h"

#include <algorithm>

namespace Tollerwyn {

namespace {

template <class Char>
using Units = std::basic_string_view<Char>;

// A negative count becomes npos, which substr() and copy() take as everything that is left.
size_t limitOf(int32_t n)
{
    return n < 0 ? std::string_view::npos : static_cast<size_t>(n);
}

// Without a zero, find() gives npos and the whole text is kept.
template <class Char>
Units<Char> beforeZero(Units<Char> text)
{
    return text.substr(0, text.find(Char{}));
}

char16_t foldAscii(char16_t unit, CompareMode mode)
{
    return mode != CompareMode::CaseSensitive && unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit;
}

// Folds through lowerChar(), not foldAscii(), so a search for a character can match a non-ASCII
// letter in the other case where a search for the same letter as a text does not.
template <class Char>
bool sameLetter(Char a, Char b, CompareMode mode)
{
    return a == b || (mode != CompareMode::CaseSensitive && lowerChar(a) == lowerChar(b));
}

/// Calls `action` with both texts in one width. Nothing if the 8-bit one cannot be converted.
template <class Action>
std::optional<int32_t> inOneWidth(const StringView& a, const StringView& b, Action action)
{
    if (a.isWide() == b.isWide())
        return a.isWide() ? action(a.units<char16_t>(), b.units<char16_t>()) : action(a.units<char>(), b.units<char>());
    // Exactly one operand is 8-bit here. The converted copy lives only until this function
    // returns, so an action must not hand out views into it.
    String converted(a.isWide() ? b : a);
    if (!converted.toWideString())
        return std::nullopt;
    return action((a.isWide() ? a : converted).units<char16_t>(), (b.isWide() ? b : converted).units<char16_t>());
}

// The sign gives the order, but the size depends on the width: "b" against "d" gives -1 in 8-bit
// and -2 in UTF-16. If one text is a prefix of the other, the shorter comes first.
template <class Char>
int32_t compareUnits(Units<Char> a, Units<Char> b, CompareMode mode)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int32_t difference = foldAscii(unitOf(a[i]), mode) - foldAscii(unitOf(b[i]), mode);
        if (difference != 0)
            return sizeof(Char) == 1 ? std::clamp(difference, -1, 1) : difference;
    }
    return (a.size() > b.size()) - (a.size() < b.size());
}

// Cuts the leading run off `text` and returns it. The run still points into the same storage, so
// nothing is copied.
template <class Char, class Predicate>
Units<Char> takeWhile(Units<Char>& text, Predicate predicate)
{
    const Units<Char> run(text.begin(), std::ranges::find_if_not(text, predicate));
    text.remove_prefix(run.size());
    return run;
}

/// Consumes the run of digits that each text starts with.
template <class Char>
int32_t compareDigitRuns(Units<Char>& a, Units<Char>& b)
{
    const auto isZero = [](Char c) { return c == '0'; };
    // Leading zeros only break ties. For "007" against "07" this is 2 - 1 = 1, and since the
    // remaining digits are equal, 1 is the result.
    const auto moreZeros = static_cast<int32_t>(takeWhile(a, isZero).size() - takeWhile(b, isZero).size());
    const Units<Char> digitsA = takeWhile(a, isDigitChar<Char>);
    const Units<Char> digitsB = takeWhile(b, isDigitChar<Char>);
    // With the zeros gone, the longer run is the larger number, so runs too long for any integer
    // type still compare: "10" against "9" gives 2 - 1 = 1.
    if (digitsA.size() != digitsB.size())
        return static_cast<int32_t>(digitsA.size() - digitsB.size());
    const auto [atA, atB] = std::ranges::mismatch(digitsA, digitsB);
    return atA != digitsA.end() ? *atA - *atB : moreZeros;
}

// Digits are compared as runs only where both texts have one at the same point; otherwise one unit
// is taken from each. "a2" sorts before "a10", because after the equal "a" the runs have 1 and 2
// digits.
template <class Char>
int32_t compareNaturally(Units<Char> a, Units<Char> b, CompareMode mode)
{
    const auto rank = [mode](Char c) -> int32_t {
        if (mode == CompareMode::CaseSensitive)
            return c;
        // Folds to upper case, while foldAscii() folds to lower. Ignoring case, '_' (95) therefore
        // sorts after 'a' (65 once folded) here, but before it (97) in compare().
        return unitOf(c) <= 0xFF ? std::toupper(unitOf(c)) : unitOf(c);
    };
    while (!a.empty() && !b.empty()) {
        int32_t difference = 0;
        if (isDigitChar(a.front()) && isDigitChar(b.front())) {
            difference = compareDigitRuns(a, b);
        } else {
            difference = rank(a.front()) - rank(b.front());
            a.remove_prefix(1);
            b.remove_prefix(1);
        }
        if (difference != 0)
            return difference;
    }
    // The text that ran out first sorts first; if both did, the result is 0.
    return static_cast<int32_t>(b.empty()) - static_cast<int32_t>(a.empty());
}

// A negative or too large `wanted` means the last unit. For length 5, 2 stays 2, while 9 and -1
// become 4. Length 0 gives -1.
int32_t lastPosition(size_t length, int32_t wanted)
{
    const auto last = static_cast<int32_t>(length) - 1;
    return wanted >= 0 && wanted < last ? wanted : last;
}

/// The positions that a search tries.
struct Sweep {
    // The first position tried. Forwards, a negative one counts as 0; backwards, a negative one or
    // one past the end means the last unit.
    int32_t start;
    // Read only when going forwards; a negative one sets no limit.
    int32_t end;
    bool forwards;

    template <class Matches>
    int32_t find(size_t length, Matches matches) const
    {
        // With length 0 this is -1 and the loop never calls `matches`. Callers pass 0 to make a
        // search fail.
        const int32_t last = lastPosition(length, forwards ? end : start);
        for (int32_t at = forwards ? std::max(start, 0) : last; at >= 0 && at <= last; at += forwards ? 1 : -1) {
            if (matches(at))
                return at;
        }
        return StringView::kNotFound;
    }
};

int32_t findText(const StringView& own, Sweep sweep, const StringView& text, int32_t n, CompareMode mode)
{
    const auto search = [&](auto units, auto wanted) {
        wanted = wanted.substr(0, limitOf(n));
        // An empty `wanted` is never found. Near the end substr() yields fewer units than wanted,
        // and the difference in length rules out a match: "cd" is not found in "abc", as "c" is
        // shorter.
        return sweep.find(wanted.empty() ? 0 : units.size(),
                          [&](size_t at) { return compareUnits(units.substr(at, wanted.size()), wanted, mode) == 0; });
    };
    return inOneWidth(own, text, search).value_or(StringView::kNotFound);
}

/// An 8-bit zero is the empty text, which does not convert.
template <class Char>
std::optional<Char> searchable(Character c)
{
    return c.isZero() && !c.isWide() && sizeof(Char) > 1 ? std::nullopt : c.as<Char>();
}

int32_t findCharacter(const StringView& own, Sweep sweep, Character c, CompareMode mode)
{
    return own.visit([&]<class Char>(Units<Char> units) {
        const std::optional<Char> wanted = searchable<Char>(c);
        // `*wanted` is read only if there is a value, because length 0 keeps the predicate from
        // being called.
        return sweep.find(wanted ? units.size() : 0, [&](size_t at) { return sameLetter(units[at], *wanted, mode); });
    });
}

// The destination must have room for the copied units and one more for the terminator; its size is
// not known here.
template <class Char>
int32_t copyOut(const StringView& text, Char* destination, uint32_t index, int32_t n)
{
    constexpr bool kWide = sizeof(Char) > 1;
    if (!destination)
        return 0;
    if (text.isWide() != kWide) {
        String converted(text);
        // The copy now has the wanted width, so this recurses only once. `index` and `n` then
        // count units of the converted text. If the conversion fails, nothing is written.
        return (kWide ? converted.toWideString() : converted.toMultiByte()) ? copyOut(converted, destination, index, n)
                                                                            : 0;
    }
    const Units<Char> units = text.units<Char>();
    // The check also keeps copy() from throwing for an index past the end; such a call still
    // writes the terminator.
    const size_t count = index < units.size() ? units.copy(destination, limitOf(n), index) : 0;
    destination[count] = 0;
    return static_cast<int32_t>(count);
}

} // namespace

StringView::StringView(const char* text, int32_t length) : text_(text)
{
    // A null text keeps length 0, whatever `length` says.
    if (text)
        length_ = clampedLength(length < 0 ? Units<char>(text).size() : length);
}

StringView::StringView(const char16_t* text, int32_t length) : text_(text), wide_(true)
{
    if (text)
        length_ = clampedLength(length < 0 ? Units<char16_t>(text).size() : length);
}

// Clamping the offset keeps substr() from throwing. In "hello", offset 3 with length 10 gives
// "lo", and offset 9 gives an empty view. A negative offset starts at 0 without shortening the
// length.
StringView::StringView(const StringView& other, int32_t offset, int32_t length)
    : StringView(other.visit(
          [&](auto units) { return StringView(units.substr(std::clamp(offset, 0, other.length()), limitOf(length))); }))
{}

const char* StringView::text8() const
{
    return text_ && !wide_ ? static_cast<const char*>(text_) : "";
}

const char16_t* StringView::text16() const
{
    return text_ && wide_ ? static_cast<const char16_t*>(text_) : u"";
}

char StringView::char8At(uint32_t index) const
{
    // Must come before units(): a String may convert itself in this virtual call, and units() is
    // empty for a width that is not held.
    const char* text = text8();
    return index < units<char>().size() ? text[index] : '\0';
}

char16_t StringView::char16At(uint32_t index) const
{
    const char16_t* text = text16();
    return index < units<char16_t>().size() ? text[index] : u'\0';
}

int32_t StringView::compare(const StringView& other, int32_t n, CompareMode mode) const
{
    return compareAt(0, other, n, mode);
}

int32_t StringView::compareAt(uint32_t index, const StringView& other, int32_t n, CompareMode mode) const
{
    if (n == 0)
        return 0;
    // These checks come in order: a count of 0 is equal to anything, then an empty `other` is
    // settled without regard to `index`, and only then does an index past the end sort first.
    if (other.isEmpty())
        return isEmpty() ? 0 : 1;
    if (index >= length_)
        return -1;
    const auto order = [&](auto a, auto b) {
        // The count is applied before the cut at a zero, so with n = 3 "abcX" equals "abcY".
        return compareUnits(beforeZero(a.substr(0, limitOf(n))), beforeZero(b.substr(0, limitOf(n))), mode);
    };
    // An 8-bit text that cannot be converted sorts after the wide one, whichever side it is on.
    return inOneWidth(StringView(*this, static_cast<int32_t>(index)), other, order).value_or(wide_ ? -1 : 1);
}

int32_t StringView::compareNatural(const StringView& other, CompareMode mode) const
{
    // With one side empty no units are compared, so the mode makes no difference.
    if (isEmpty() || other.isEmpty())
        return compare(other);
    const auto order = [mode](auto a, auto b) { return compareNaturally(beforeZero(a), beforeZero(b), mode); };
    // Here the text that cannot be converted sorts before the wide one, the reverse of
    // compareAt().
    return inOneWidth(*this, other, order).value_or(wide_ ? 1 : -1);
}

bool StringView::startsWith(const StringView& other, CompareMode mode) const
{
    const auto order = [mode](auto a, auto b) { return compareUnits(a.substr(0, b.size()), b, mode); };
    // A failed conversion gives an empty optional, which is not equal to 0, so the answer is
    // false.
    return other.isEmpty() ? isEmpty() : inOneWidth(*this, other, order) == 0;
}

bool StringView::endsWith(const StringView& other, CompareMode mode) const
{
    const auto order = [mode](auto a, auto b) {
        // min() keeps the subtraction from wrapping when `b` is longer; the lengths then differ
        // and the result is not 0.
        return compareUnits(a.substr(a.size() - std::min(a.size(), b.size())), b, mode);
    };
    return other.isEmpty() ? isEmpty() : inOneWidth(*this, other, order) == 0;
}

int32_t StringView::firstDifference(const StringView& other, CompareMode mode) const
{
    const auto search = [mode](auto a, auto b) {
        const auto [atA, atB] = std::ranges::mismatch(a, b, [mode](auto x, auto y) { return sameLetter(x, y, mode); });
        // If one text is a prefix of the other, this is the shorter length: 3 for "abc" and
        // "abcd". kNotFound means equal texts, or a failed conversion.
        return atA == a.end() && atB == b.end() ? kNotFound : static_cast<int32_t>(atA - a.begin());
    };
    return inOneWidth(*this, other, search).value_or(kNotFound);
}

bool StringView::charEquals(uint32_t index, Character c) const
{
    // Past its end a text counts as zeros, as in char8At().
    if (index >= length_)
        return c.isZero();
    return visit([&]<class Char>(Units<Char> units) { return searchable<Char>(c) == units[index]; });
}

int32_t StringView::findNext(int32_t start, const StringView& text, int32_t n, CompareMode mode, int32_t end) const
{
    return findText(*this, {start, end, true}, text, n, mode);
}

int32_t StringView::findNext(int32_t start, Character c, CompareMode mode, int32_t end) const
{
    return findCharacter(*this, {start, end, true}, c, mode);
}

int32_t StringView::findPrev(int32_t start, const StringView& text, int32_t n, CompareMode mode) const
{
    // The 0 for `end` is not used when going backwards. A `start` of -1 searches from the end.
    return findText(*this, {start, 0, false}, text, n, mode);
}

int32_t StringView::findPrev(int32_t start, Character c, CompareMode mode) const
{
    return findCharacter(*this, {start, 0, false}, c, mode);
}

bool StringView::contains(const StringView& text, CompareMode mode) const
{
    return findNext(0, text, kAll, mode) != kNotFound;
}

int32_t StringView::countChar(Character c, int32_t start, CompareMode mode) const
{
    // The view clamps `start`, so one past the end counts 0.
    return StringView(*this, start).visit([&]<class Char>(Units<Char> units) {
        const std::optional<Char> wanted = searchable<Char>(c);
        const auto matches = [&](Char unit) { return sameLetter(unit, *wanted, mode); };
        return wanted ? static_cast<int32_t>(std::ranges::count_if(units, matches)) : -1;
    });
}

bool StringView::extract(String& result, uint32_t index, int32_t n) const
{
    // On failure `result` keeps its old text.
    if (index >= length_)
        return false;
    result.assign(StringView(*this, static_cast<int32_t>(index), n));
    return true;
}

int32_t StringView::copyOut8(char* destination, uint32_t index, int32_t n) const
{
    return copyOut(*this, destination, index, n);
}

int32_t StringView::copyOut16(char16_t* destination, uint32_t index, int32_t n) const
{
    return copyOut(*this, destination, index, n);
}

bool StringView::isDigitAt(uint32_t index) const
{
    // The range check must come first, since indexing the units does not check.
    return index < length_ && visit([index](auto units) { return isDigitChar(units[index]); });
}

bool StringView::isAscii() const
{
    return visit([]<class Char>(Units<Char> units) { return std::ranges::all_of(units, isAsciiChar<Char>); });
}

bool StringView::isComposed(NormalForm form) const
{
    // Only the length that precomposeText() answers is compared, not the units. An 8-bit text is
    // never composed.
    return wide_ && form == NormalForm::Precomposed && Platform::precomposeText(units<char16_t>(), {}) == length_;
}

} // namespace Tollerwyn
