#include "base/string.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

namespace Tollerwyn {

namespace {

size_t unitSize(bool wide)
{
    return wide ? sizeof(char16_t) : sizeof(char);
}

/// At most `n` units, and none from a zero on. Reads no further than that.
StringView leading(const StringView& text, int32_t n)
{
    return StringView(text, 0, n).visit([](auto units) {
        return StringView(decltype(units)(units.begin(), std::ranges::find(units, 0)));
    });
}

template <class Char>
bool belongsTo(CharGroup group, Char c)
{
    switch (group) {
    case CharGroup::Space:
        return isSpaceChar(c);
    case CharGroup::NotAlphanumeric:
        return !isAlnumChar(c);
    case CharGroup::NotAlphabetic:
        return !isAlphaChar(c);
    }
    return false;
}

bool giveWidth(String& text, bool wide)
{
    return wide ? text.toWideString() : text.toMultiByte();
}

} // namespace

/// Calls `action` with the writable units.
template <class Action>
auto String::edit(Action action)
{
    return visit([&]<class Char>(std::basic_string_view<Char> units) {
        return action(std::span(const_cast<Char*>(units.data()), units.size()));
    });
}

/// `convert` writes the new text into a span, or measures it if that is empty.
template <class To, class Convert>
bool String::convertTo(Convert convert)
{
    const size_t count = convert(std::span<To>());
    String converted;
    if (count == 0 || count > kMaxLength || !converted.resize(static_cast<uint32_t>(count), sizeof(To) > 1) ||
        convert(std::span(static_cast<To*>(converted.buffer()), count)) != count)
        return false;
    converted.updateLength();
    swap(converted);
    return true;
}

template <class Predicate>
void String::removeIf(Predicate predicate)
{
    const size_t removed =
        edit([&](auto units) { return units.end() - std::remove_if(units.begin(), units.end(), predicate); });
    remove(length_ - static_cast<uint32_t>(removed));
}

String::String(const char* text, int32_t n, bool terminated)
{
    assign8(text, n, terminated);
}

String::String(const char16_t* text, int32_t n, bool terminated) : String()
{
    assign16(text, n, terminated);
}

String::String(const char* text, CodePage codePage, int32_t n, bool terminated) : String(text, n, terminated)
{
    if (!isEmpty() && !toWideString(codePage) && terminated && n < 0)
        remove();
}

String::String(const StringView& other, int32_t n)
{
    assign(other, n);
}

String& String::operator=(String&& other) noexcept
{
    take(other);
    return *this;
}

String::~String()
{
    std::free(buffer());
}

const char* String::text8() const
{
    if (wide_ && !isEmpty())
        const_cast<String*>(this)->toMultiByte();
    return StringView::text8();
}

const char16_t* String::text16() const
{
    if (!wide_ && !isEmpty())
        const_cast<String*>(this)->toWideString();
    return StringView::text16();
}

bool String::resize(uint32_t capacity, bool wide, bool fill)
{
    if (capacity == 0) {
        take(nullptr, wide);
        return true;
    }
    void* block = capacity <= kMaxLength ? std::realloc(buffer(), (capacity + size_t{1}) * unitSize(wide)) : nullptr;
    if (!block)
        return false;
    text_ = block;
    length_ = wide == wide_ ? std::min(length_, capacity) : 0;
    wide_ = wide;
    edit([&](auto units) {
        std::fill(units.data() + length_, units.data() + capacity, fill ? ' ' : '\0');
        units.data()[capacity] = 0;
    });
    return true;
}

const void* String::updateLength()
{
    length_ = visit([](auto units) { return StringView(units.data()).length(); });
    return wide_ ? static_cast<const void*>(text16()) : text8();
}

void String::swap(String& other) noexcept
{
    std::swap(text_, other.text_);
    std::swap(length_, other.length_);
    std::swap(wide_, other.wide_);
}

void String::take(String& other) noexcept
{
    if (&other == this)
        return;
    take(nullptr, other.wide_);
    swap(other);
}

void String::take(void* text, bool wide)
{
    if (text != text_)
        std::free(buffer());
    text_ = text;
    length_ = 0;
    wide_ = wide;
    updateLength();
}

void* String::detach()
{
    length_ = 0;
    return const_cast<void*>(std::exchange(text_, nullptr));
}

bool String::toWideString(CodePage codePage)
{
    if (wide_)
        return true;
    if (isEmpty())
        return resize(0, true);
    const std::string_view bytes = StringView::text8();
    return convertTo<char16_t>([&](std::span<char16_t> out) { return Platform::decodeText(bytes, out, codePage); });
}

bool String::toMultiByte(CodePage codePage)
{
    if (!wide_ && codePage == CodePage::Ansi)
        return true;
    if (!toWideString())
        return false;
    const std::u16string_view wide = StringView::text16();
    if (wide.empty())
        return resize(0, false);
    return convertTo<char>([&](std::span<char> out) { return Platform::encodeText(wide, out, codePage); });
}

bool String::assignUtf8(const char* text)
{
    String converted(text);
    const bool valid = converted.toWideString(CodePage::Utf8);
    if (valid)
        swap(converted);
    else if (text != text_)
        remove();
    return valid;
}

bool String::compose(NormalForm form)
{
    if (!wide_ || (text_ && form != NormalForm::Precomposed))
        return false;
    return isComposed() || convertTo<char16_t>([&](std::span<char16_t> out) {
               return Platform::precomposeText(units<char16_t>(), out);
           });
}

bool String::assignExactly(const StringView& text)
{
    String copy;
    copy.wide_ = text.isWide();
    if (!copy.splice(0, 0, text))
        return false;
    swap(copy);
    return true;
}

/// Puts `text`, which has the string's width, in place of a range inside the string.
bool String::splice(uint32_t index, uint32_t count, const StringView& text)
{
    const size_t size = unitSize(wide_);
    const std::less_equal<const void*> notAfter;
    if (!text.isEmpty() && notAfter(text_, text.ptr()) &&
        notAfter(text.ptr(), static_cast<const char*>(text_) + length_ * size)) {
        String copy;
        return copy.assignExactly(text) && splice(index, count, copy);
    }
    const auto inserted = static_cast<uint32_t>(text.length());
    const uint32_t tail = length_ - index - count;
    const uint32_t newLength = index + inserted + tail;
    if (newLength == 0)
        return resize(0, wide_);
    if (newLength > length_ && !resize(newLength, wide_))
        return false;
    char* at = static_cast<char*>(buffer()) + index * size;
    std::memmove(at + inserted * size, at + count * size, tail * size);
    std::memset(at + (inserted + tail) * size, 0, size);
    if (inserted > 0)
        std::memcpy(at, text.ptr(), inserted * size);
    length_ = newLength;
    return true;
}

bool String::spliceAnyWidth(uint32_t index, uint32_t count, const StringView& text, int32_t n)
{
    if (isEmpty())
        return assignExactly(leading(text, n));
    if (wide_ && !text.isWide()) {
        String converted(text);
        return converted.toWideString() && splice(index, count, leading(converted, n));
    }
    if (text.isWide() && !toWideString())
        return false;
    // The conversion may have shortened the text.
    index = std::min(index, length_);
    return splice(index, std::min(count, length_ - index), leading(text, n));
}

String& String::assign(const StringView& text, int32_t n)
{
    if (!text_ || text.ptr() != text_)
        assignExactly(leading(text, n));
    return *this;
}

String& String::assign8(const char* text, int32_t n, bool terminated)
{
    if (terminated)
        return assign(StringView(text, n));
    if (n >= 0 && text != text_)
        assignExactly(StringView(text, n));
    return *this;
}

String& String::assign16(const char16_t* text, int32_t n, bool terminated)
{
    if (terminated)
        return assign(StringView(text, n));
    if (n >= 0 && text != text_)
        assignExactly(StringView(text, n));
    return *this;
}

String& String::assign(Character c, int32_t count)
{
    const auto length = static_cast<uint32_t>(std::max(count, 0));
    if (resize(length, c.isWide())) {
        length_ = length;
        edit([&]<class Char>(std::span<Char> units) { std::ranges::fill(units, *c.as<Char>()); });
    }
    return *this;
}

String& String::append(const StringView& text, int32_t n)
{
    if (text.ptr() != text_)
        spliceAnyWidth(length_, 0, text, n);
    return *this;
}

String& String::append(Character c, int32_t count)
{
    return count < 1 ? *this : append(String().assign(c, count));
}

String& String::insertAt(uint32_t index, const StringView& text, int32_t n)
{
    if (index <= length_)
        spliceAnyWidth(index, 0, text, n);
    return *this;
}

String& String::replace(uint32_t index, int32_t count, const StringView& text, int32_t n)
{
    if (index < length_ && count != 0)
        spliceAnyWidth(index, std::min(static_cast<uint32_t>(count), length_ - index), text, n);
    return *this;
}

int32_t String::replace(const StringView& find, const StringView& with, bool all, CompareMode mode)
{
    if (!contains(find, mode))
        return 0;
    String wanted(find);
    String replacement(with);
    const bool wide = wide_ || find.isWide() || with.isWide();
    if (!giveWidth(wanted, wide) || !giveWidth(replacement, wide) || !giveWidth(*this, wide))
        return 0;
    int32_t replaced = 0;
    int32_t at = findNext(0, wanted, kAll, mode);
    while (at != kNotFound && splice(at, wanted.length_, replacement)) {
        ++replaced;
        at = all ? findNext(at + replacement.length(), wanted, kAll, mode) : kNotFound;
    }
    return replaced;
}

bool String::replaceCharSet(const StringView& set, Character by)
{
    String members(set);
    if (!giveWidth(members, wide_))
        return false;
    if (set.isWide() != wide_ && (wide_ ? by.isZero() : members.length() > 1))
        return false;
    return edit([&]<class Char>(std::span<Char> units) {
        const std::optional<Char> replacement = by.isZero() ? ' ' : by.as<Char>();
        const auto isMember = [&](Char c) { return members.findNext(0, c) != kNotFound; };
        if (!replacement || std::ranges::none_of(units, isMember))
            return false;
        std::ranges::replace_if(units, isMember, *replacement);
        return true;
    });
}

String& String::remove(uint32_t index, int32_t count)
{
    if (index < length_ && count != 0) {
        splice(index, std::min(static_cast<uint32_t>(count), length_ - index), {});
        resize(length_, wide_);
    }
    return *this;
}

bool String::removeText(const StringView& text, bool all)
{
    String wanted(text);
    if (!contains(wanted) || !giveWidth(wanted, wide_))
        return false;
    for (int32_t at = findNext(0, wanted); at != kNotFound; at = all ? findNext(0, wanted) : kNotFound)
        remove(at, wanted.length());
    return true;
}

bool String::removeCharSet(const StringView& set)
{
    String members(set);
    if (!isEmpty() && !giveWidth(members, wide_))
        return false;
    removeIf([&](auto c) { return members.findNext(0, c) != kNotFound; });
    return true;
}

String& String::removeGroup(CharGroup group)
{
    removeIf([group](auto c) { return belongsTo(group, c); });
    return *this;
}

bool String::trim(CharGroup group)
{
    const auto isTrimmed = [&](uint32_t at) { return visit([&](auto units) { return belongsTo(group, units[at]); }); };
    uint32_t end = length_;
    while (end > 0 && isTrimmed(end - 1))
        --end;
    uint32_t start = 0;
    while (start < end && isTrimmed(start))
        ++start;
    const bool changes = end - start != length_;
    remove(end).remove(0, static_cast<int32_t>(start));
    return changes;
}

bool String::setChar(uint32_t index, Character c)
{
    const std::optional<char16_t> unit = wide_ ? c.as<char16_t>() : std::optional<char16_t>(c.as<char>());
    if (!unit || index >= kMaxLength)
        return false;
    if (const uint32_t needed = c.isZero() ? index : index + 1; needed > length_) {
        if (!resize(needed, wide_, true))
            return false;
        length_ = needed;
    }
    if (index < length_)
        edit([&]<class Char>(std::span<Char> units) { units[index] = static_cast<Char>(*unit); });
    if (c.isZero())
        updateLength();
    return true;
}

String& String::changeCase(uint32_t index, uint32_t count, bool upper)
{
    if (index < length_) {
        edit([&](auto units) {
            for (auto& c : units.subspan(index, count))
                c = upper ? upperChar(c) : lowerChar(c);
        });
    }
    return *this;
}

} // namespace Tollerwyn
