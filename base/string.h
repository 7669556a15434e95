#pragma once

#include "base/string_view.h"

#include <cstdarg>

namespace Tollerwyn {

/// What `trim` and `removeGroup` remove.
enum class CharGroup : int32_t { Space = 0, NotAlphanumeric = 1, NotAlphabetic = 2 };

/// Owns a terminated text of either width, in a buffer from `malloc` that can be handed to and taken from the host.
///
/// Reading it in the other width converts it for good, so even reading needs the owner's lock. Adding UTF-16 text to
/// 8-bit text makes it UTF-16. An operation that runs out of memory leaves the text as it was. Arguments may point
/// into the string itself. `n` limits how much of an argument is used; a zero character ends it too.
class String : public StringView {
public:
    static constexpr size_t kLengthPrefixedSize = 256;

    /// Empty and UTF-16.
    String() { wide_ = true; }
    /// Without `terminated`, exactly `n` units are copied, zeros included.
    String(const char* text, int32_t n = kAll, bool terminated = true);
    String(const char16_t* text, int32_t n = kAll, bool terminated = true);
    /// Converts to UTF-16. If that fails it stays 8-bit, and is empty if the text was taken to its terminator.
    String(const char* text, CodePage codePage, int32_t n = kAll, bool terminated = true);
    explicit String(const StringView& other, int32_t n = kAll);
    explicit String(const AttributeValue& value);
    explicit String(ITextString* text);
    String(const String& other) : String(other, kAll) {}
    String(String&& other) noexcept { take(other); }
    String& operator=(const String& other) { return assign(other); }
    String& operator=(String&& other) noexcept;
    ~String() override;

    const char* text8() const override;
    const char16_t* text16() const override;

    // Storage.

    /// Makes room for `capacity` units, to be written through buffer(); updateLength() then finds the new length.
    /// `fill` puts spaces behind the text. What does not fit is cut, and a change of width drops the text.
    bool resize(uint32_t capacity, bool wide, bool fill = false);
    void* buffer() { return const_cast<void*>(text_); }
    const void* updateLength();
    void swap(String& other) noexcept;
    void take(String& other) noexcept;
    /// Adopts a terminated text from `malloc`.
    void take(void* text, bool wide);
    /// The caller frees the buffer, which may be null.
    [[nodiscard]] void* detach();

    // Width. A failed conversion changes nothing.

    bool toWideString(CodePage codePage = CodePage::Ansi);
    /// Text that is 8-bit already is re-encoded from the ANSI code page.
    bool toMultiByte(CodePage codePage = CodePage::Ansi);
    bool assignUtf8(const char* text);
    bool compose(NormalForm form = {});

    // Editing. Assigning or appending the string's own buffer does nothing.

    String& assign(const StringView& text, int32_t n = kAll);
    String& assign8(const char* text, int32_t n = kAll, bool terminated = true);
    String& assign16(const char16_t* text, int32_t n = kAll, bool terminated = true);
    String& assign(Character c, int32_t count);
    String& append(const StringView& text, int32_t n = kAll);
    String& append(Character c, int32_t count = 1);
    String& insertAt(uint32_t index, const StringView& text, int32_t n = kAll);
    /// A `count` of 0 inserts nothing.
    String& replace(uint32_t index, int32_t count, const StringView& text, int32_t n = kAll);
    /// Answers how many were replaced.
    int32_t replace(const StringView& find, const StringView& with, bool all = false, CompareMode mode = {});
    /// A zero `by` stands for a space. True if anything was replaced.
    bool replaceCharSet(const StringView& set, Character by);
    String& remove(uint32_t index = 0, int32_t count = kAll);
    bool removeText(const StringView& text, bool all = true);
    /// False only if the set cannot be converted.
    bool removeCharSet(const StringView& set);
    String& removeGroup(CharGroup group = CharGroup::Space);
    bool trim(CharGroup group = CharGroup::Space);
    /// Pads with spaces up to the index. A zero character cuts the text.
    bool setChar(uint32_t index, Character c);
    String& toLower() { return changeCase(0, length_, false); }
    String& toUpper() { return changeCase(0, length_, true); }
    String& toLower(uint32_t index) { return changeCase(index, 1, false); }
    String& toUpper(uint32_t index) { return changeCase(index, 1, true); }

    // Printing. Formats follow the Windows runtime on every platform: "%I64d" is 64 bits wide, and "%s" and "%c" have
    // the width of the format, which the result has too. It is cut at 4094 bytes or 4095 UTF-16 units.

    String& format(const char* pattern, ...);
    String& format(const char16_t* pattern, ...);
    String& formatArgs(const char* pattern, va_list arguments);
    String& formatArgs(const char16_t* pattern, va_list arguments);
    /// Without trailing zeros.
    String& formatDouble(double value, uint32_t maxPrecision = 6);
    /// Counts up the number that ends a name, or adds one: "Take" becomes "Take#01", and then "Take#02".
    bool nextTrailingNumber(uint32_t width, char16_t separator, uint32_t minNumber = 1, bool onlyFormat = false);

    // Exchange.

    /// Prints numbers, copies texts, and asks an object for its text. Any other value empties the string.
    bool fromValue(const AttributeValue& value);
    void toValue(AttributeValue& value) const override;
    void moveIntoValue(AttributeValue& value);
    bool readFromArchive(IAttributeArchive* archive, const char* id);
    /// A length byte and up to 255 characters, in a buffer of kLengthPrefixedSize.
    uint8_t* toLengthPrefixed(uint8_t* buffer) const;
    String& fromLengthPrefixed(const uint8_t* buffer);

private:
    bool assignExactly(const StringView& text);
    bool splice(uint32_t index, uint32_t count, const StringView& text);
    bool spliceAnyWidth(uint32_t index, uint32_t count, const StringView& text, int32_t n);
    template <class Predicate>
    void removeIf(Predicate predicate);
    template <class To, class Convert>
    bool convertTo(Convert convert);
    template <class Action>
    auto edit(Action action);
    String& changeCase(uint32_t index, uint32_t count, bool upper);
};

} // namespace Tollerwyn
