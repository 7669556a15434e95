#pragma once

#include "base/characters.h"

namespace Tollerwyn {

struct AttributeValue;
struct IAttributeArchive;
struct ITextResult;
struct ITextString;
class String;

/// Comparisons and text searches ignore the case of A to Z only; character searches that of every letter.
enum class CompareMode : int32_t { CaseSensitive = 0, CaseInsensitive = 1 };

/// The one normal form there is.
enum class NormalForm : int32_t { Precomposed = 0 };

/// Borrows a text that is either 8-bit (in the ANSI code page) or UTF-16.
///
/// Indexes and lengths count units of the text's own width, and a negative count means all. Where the widths of two
/// operands differ, a copy of the 8-bit one is converted. Searches answer kNotFound. Nothing throws.
class StringView {
public:
    static constexpr int32_t kAll = -1;
    static constexpr int32_t kNotFound = -1;
    static constexpr uint32_t kMaxLength = (1U << 30) - 1;

    StringView() = default;
    StringView(const char* text, int32_t length = kAll);
    StringView(const char16_t* text, int32_t length = kAll);
    template <class Char>
    explicit StringView(std::basic_string_view<Char> text) : StringView(text.data(), clampedLength(text.size()))
    {}
    /// A part of `other`, as far as it lies inside.
    StringView(const StringView& other, int32_t offset, int32_t length = kAll);
    /// Empty unless the value is a text.
    explicit StringView(const AttributeValue& value);
    StringView(const StringView&) = default;
    StringView& operator=(const StringView&) = default;
    virtual ~StringView() = default;

    int32_t length() const { return static_cast<int32_t>(length_); }
    bool isEmpty() const { return length_ == 0; }
    bool isWide() const { return wide_; }

    /// Never null. A view answers the empty text for the width it does not have.
    virtual const char* text8() const;
    virtual const char16_t* text16() const;
    const char16_t* text() const { return text16(); }
    const void* ptr() const { return text_; }
    /// Zero outside the text.
    char char8At(uint32_t index) const;
    char16_t char16At(uint32_t index) const;

    /// The text as it is held: empty for the other width, and never converted.
    template <class Char>
    std::basic_string_view<Char> units() const
    {
        if (wide_ != (sizeof(Char) == sizeof(char16_t)))
            return {};
        return {static_cast<const Char*>(text_), length_};
    }

    /// Calls `action` with the units in their own width.
    template <class Action>
    auto visit(Action action) const
    {
        return wide_ ? action(units<char16_t>()) : action(units<char>());
    }

    // Comparing. A zero character ends a text here.

    int32_t compare(const StringView& other, int32_t n = kAll, CompareMode mode = {}) const;
    int32_t compareAt(uint32_t index, const StringView& other, int32_t n = kAll, CompareMode mode = {}) const;
    /// Runs of digits compare as numbers.
    int32_t compareNatural(const StringView& other, CompareMode mode = {}) const;
    /// Only an empty text starts or ends with the empty text.
    bool startsWith(const StringView& other, CompareMode mode = {}) const;
    bool endsWith(const StringView& other, CompareMode mode = {}) const;
    int32_t firstDifference(const StringView& other, CompareMode mode = {}) const;
    bool charEquals(uint32_t index, Character c) const;

    // Searching. `end` is the last position at which a match may begin.

    int32_t findNext(int32_t start, const StringView& text, int32_t n = kAll, CompareMode = {},
                     int32_t end = kAll) const;
    int32_t findNext(int32_t start, Character c, CompareMode mode = {}, int32_t end = kAll) const;
    int32_t findPrev(int32_t start, const StringView& text, int32_t n = kAll, CompareMode mode = {}) const;
    int32_t findPrev(int32_t start, Character c, CompareMode mode = {}) const;
    bool contains(const StringView& text, CompareMode mode = {}) const;
    /// -1 if the character has no form in the text's width.
    int32_t countChar(Character c, int32_t start = 0, CompareMode mode = {}) const;

    bool extract(String& result, uint32_t index, int32_t n = kAll) const;
    /// Both write a terminator after the units, and answer their count.
    int32_t copyOut8(char* destination, uint32_t index = 0, int32_t n = kAll) const;
    int32_t copyOut16(char16_t* destination, uint32_t index = 0, int32_t n = kAll) const;

    bool isDigitAt(uint32_t index) const;
    bool isAscii() const;
    bool isComposed(NormalForm form = {}) const;

    // Reading numbers. With `scanToEnd`, whatever stands before a number is passed over. A failure stores nothing.

    bool scanInt64(int64_t& value, uint32_t offset = 0, bool scanToEnd = true) const;
    bool scanUInt64(uint64_t& value, uint32_t offset = 0, bool scanToEnd = true) const;
    bool scanInt32(int32_t& value, uint32_t offset = 0, bool scanToEnd = true) const;
    bool scanUInt32(uint32_t& value, uint32_t offset = 0, bool scanToEnd = true) const;
    bool scanHexByte(uint8_t& value, uint32_t offset = 0, bool scanToEnd = true) const;
    /// Takes the first comma for a decimal point.
    bool scanDouble(double& value, uint32_t offset = 0, bool scanToEnd = true) const;
    /// Where the digits that end the text begin. A `width` other than 0 is how many there must be.
    int32_t trailingNumberIndex(uint32_t width = 0) const;
    int64_t trailingNumber(int64_t fallback = 0) const;

    // Handing the text on, which must be terminated.

    /// The value borrows the text.
    virtual void toValue(AttributeValue& value) const;
    bool writeToArchive(IAttributeArchive* archive, const char* id) const;
    void exportTo(ITextResult* result) const;
    void exportTo(ITextString* result) const;

protected:
    static int32_t clampedLength(size_t length) { return static_cast<int32_t>(std::min<size_t>(length, kMaxLength)); }

    // Mutable because a String converts itself when it is read in the other width.
    mutable const void* text_ = nullptr;
    mutable uint32_t length_ = 0;
    mutable bool wide_ = false;
};

} // namespace Tollerwyn
