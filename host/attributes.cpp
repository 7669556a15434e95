/*
 * Numbers live in a map sorted by key, each with its flags, and pass in and out as AttributeValue.
 * The free functions turn a lookup in any attribute set into a plain value. Preferences puts its
 * settings into such a set and then tells its listeners, who can read them through
 * getAttributes().
 */
#include "host/attributes.h"

namespace Tollerwyn::Host {

int64_t integerOf(IMediaAttributes& attributes, const char* key)
{
    AttributeValue value;
    attributes.get(key, &value);
    return value.asInteger();
}

double doubleOf(IMediaAttributes& attributes, const char* key)
{
    AttributeValue value;
    attributes.get(key, &value);
    return value.asDouble();
}

std::string text8Of(IMediaAttributes& attributes, const char* key)
{
    AttributeValue value;
    attributes.get(key, &value);
    const char* text = value.asText8();
    // A std::string must not be built from null, so null becomes empty text.
    return text ? text : "";
}

Result NumberAttributes::get(const char* key, AttributeValue* value)
{
    const auto found = entries_.find(key);
    if (found == entries_.end())
        return Result::False;
    value->clear();
    if (const auto* integer = std::get_if<int64_t>(&found->second.number)) {
        value->type = AttributeValue::kInteger;
        value->integer = *integer;
    } else {
        value->type = AttributeValue::kDouble;
        value->real = std::get<double>(found->second.number);
    }
    return Result::Ok;
}

Result NumberAttributes::set(const char* key, const AttributeValue* value, uint32_t flags)
{
    // Number and flags are both replaced, whereas put() keeps the flags. A value of another kind
    // leaves the entry as it was.
    if (value->kind() == AttributeValue::kInteger)
        entries_[key] = {value->integer, flags};
    else if (value->kind() == AttributeValue::kDouble)
        entries_[key] = {value->real, flags};
    else
        return Result::False;
    return Result::Ok;
}

Result NumberAttributes::remove(const char* key)
{
    entries_.erase(key);
    return Result::Ok;
}

const char* NumberAttributes::keyAt(int32_t index)
{
    // Indices follow the sorted keys, so adding or removing one can shift others. The pointer
    // stays valid until its entry is removed.
    return index >= 0 && index < count() ? std::next(entries_.begin(), index)->first.c_str() : nullptr;
}

const char* NumberAttributes::getAt(int32_t index, uint32_t* flags, AttributeValue* value)
{
    const char* key = keyAt(index);
    return key && getFlags(key, flags) == Result::Ok && value && get(key, value) == Result::Ok ? key : nullptr;
}

Result NumberAttributes::getFlags(const char* key, uint32_t* flags)
{
    // The key is looked up first because entries_[key] would add a missing one, with the integer
    // 0.
    if (contains(key))
        *flags = entries_[key].flags;
    return okIf(contains(key));
}

Result NumberAttributes::setFlags(const char* key, uint32_t flags)
{
    if (contains(key))
        entries_[key].flags = flags;
    return okIf(contains(key));
}

void Preferences::setTimeCode(bool shown, PointF position)
{
    attributes_->put("ShowTimeCode", int64_t{shown});
    attributes_->put("TimeCodeXPosition", position.x);
    attributes_->put("TimeCodeYPosition", position.y);
    // Told once, after all three are stored, so that no listener sees a half-changed position.
    notifyChanged();
}

Result Preferences::notifyChanged()
{
    // Listeners must not be added or removed during these calls, as that would invalidate the
    // loop's iterators.
    for (IAttributesListener* listener : listeners_)
        listener->attributesChanged();
    return Result::Ok;
}

} // namespace Tollerwyn::Host
