/*
 * Passes text to and from the host: attribute values, archives, text interfaces and
 * length-prefixed buffers. Text put into a value is lent, as a pointer into the string's own
 * storage, unless moveIntoValue hands the buffer over with it. Values coming in, from an archive
 * too, go through fromValue, which picks the treatment by the kind of the value.
 */
#include "base/string.h"

#include "morvelt/attribute_archive.h"
#include "morvelt/attribute_value.h"
#include "morvelt/iptr.h"
#include "morvelt/text_exchange.h"

namespace Tollerwyn {

namespace {

StringView viewOf(ITextString& text)
{
    return text.isWideString() ? StringView(text.getText16()) : StringView(text.getText8());
}

// Copies no text and sets no owner flag, so the pointer is good only as long as the storage behind
// `text` is.
void lend(const StringView& text, AttributeValue& value)
{
    value.clear();
    value.type = text.isWide() ? AttributeValue::kText16 : AttributeValue::kText8;
    if (text.isWide())
        value.text16 = text.units<char16_t>().data();
    else
        value.text8 = text.units<char>().data();
}

/// Points at the empty text where `text` has no pointer.
StringView nonNull(const StringView& text)
{
    return text.isWide() ? StringView(text.text16(), text.length()) : StringView(text.text8(), text.length());
}

} // namespace

StringView::StringView(const AttributeValue& value)
    : StringView(value.kind() == AttributeValue::kText16 ? StringView(value.text16) : StringView(value.asText8()))
{}

void StringView::toValue(AttributeValue& value) const
{
    lend(*this, value);
}

bool StringView::writeToArchive(IAttributeArchive* archive, const char* id) const
{
    AttributeValue value;
    lend(nonNull(*this), value);
    return archive && archive->set(id, value) == Result::Ok;
}

void StringView::exportTo(ITextResult* result) const
{
    // UTF-16 text goes out unconverted if the result also offers ITextString. Otherwise a
    // temporary copy is converted, and its pointer lasts just until setText returns.
    if (!wide_)
        result->setText(text8());
    else if (const auto text = query<ITextString>(result))
        exportTo(text.get());
    else
        result->setText(String(*this).text8());
}

void StringView::exportTo(ITextString* result) const
{
    if (wide_)
        result->setText16(text16());
    else
        result->setText8(text8());
}

String::String(const AttributeValue& value) : String()
{
    fromValue(value);
}

String::String(ITextString* text) : String(text ? viewOf(*text) : StringView()) {}

bool String::fromValue(const AttributeValue& value)
{
    switch (value.kind()) {
    case AttributeValue::kInteger:
        // The format decides the width of the result, so the string keeps its width.
        if (wide_)
            format(u"%I64d", value.integer);
        else
            format("%I64d", value.integer);
        return true;
    case AttributeValue::kDouble:
        formatDouble(value.real);
        return true;
    case AttributeValue::kText8:
    case AttributeValue::kText16:
        assign(StringView(value));
        return true;
    case AttributeValue::kObject:
        if (const auto text = query<ITextString>(value.object))
            assign(viewOf(*text));
        return true;
    default:
        remove();
        return false;
    }
}

void String::toValue(AttributeValue& value) const
{
    lend(nonNull(*this), value);
}

void String::moveIntoValue(AttributeValue& value)
{
    if (isEmpty())
        resize(0, wide_);
    // The value must get its pointer before detach gives the buffer up. Without a buffer it points
    // at the shared empty text, which nobody may free, so the owner flag is then left out.
    toValue(value);
    if (detach())
        value.type |= AttributeValue::kOwner;
}

bool String::readFromArchive(IAttributeArchive* archive, const char* id)
{
    AttributeValue value;
    return archive && archive->get(id, value) == Result::Ok && fromValue(value);
}

uint8_t* String::toLengthPrefixed(uint8_t* buffer) const
{
    constexpr size_t kMaxCharacters = kLengthPrefixedSize - 1;
    String copy(*this);
    copy.toMultiByte();
    const size_t count = copy.units<char>().copy(reinterpret_cast<char*>(buffer + 1), kMaxCharacters);
    buffer[0] = static_cast<uint8_t>(count);
    // Three characters give a length of 3 and a zero at index 4. With 255 the last character fills
    // index 255, and there is no room for a zero.
    if (count < kMaxCharacters)
        buffer[count + 1] = 0;
    return buffer;
}

String& String::fromLengthPrefixed(const uint8_t* buffer)
{
    return assign8(reinterpret_cast<const char*>(buffer + 1), buffer[0], false);
}

} // namespace Tollerwyn
