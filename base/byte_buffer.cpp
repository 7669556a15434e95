#include "base/byte_buffer.h"

#include "base/string.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

namespace Tollerwyn {

namespace {

template <class Char>
size_t byteLength(const Char* text)
{
    return text ? std::char_traits<Char>::length(text) * sizeof(Char) : 0;
}

} // namespace

ByteBuffer::ByteBuffer(const void* data, uint32_t size)
{
    if (data && setSize(size))
        put(data, size);
}

ByteBuffer::ByteBuffer(uint32_t size, uint8_t value) : ByteBuffer(size)
{
    std::fill_n(data_, memSize_, value);
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other)
{
    if (&other != this && setSize(other.memSize_)) {
        std::copy_n(other.data_, memSize_, data_);
        fillSize_ = other.fillSize_;
        delta_ = other.delta_;
    }
    return *this;
}

bool ByteBuffer::equals(const ByteBuffer& other) const
{
    return std::equal(data_, data_ + memSize_, other.data_, other.data_ + other.memSize_);
}

bool ByteBuffer::setSize(uint32_t size)
{
    if (size == 0) {
        std::free(pass());
    } else if (size != memSize_) {
        void* block = std::realloc(data_, size);
        if (!block)
            return false;
        data_ = static_cast<uint8_t*>(block);
        memSize_ = size;
        fillSize_ = std::min(fillSize_, size);
    }
    return true;
}

bool ByteBuffer::setFillSize(uint32_t size)
{
    if (size > memSize_)
        return false;
    fillSize_ = size;
    return true;
}

bool ByteBuffer::truncateToFillSize()
{
    setSize(fillSize_);
    return true;
}

bool ByteBuffer::grow(uint64_t needed)
{
    const uint64_t size = (needed + delta_ - 1) / delta_ * delta_;
    return needed <= memSize_ || (size <= UINT32_MAX && setSize(static_cast<uint32_t>(size)));
}

bool ByteBuffer::insert(uint32_t position, const void* data, uint64_t size)
{
    if (!data || size > INT32_MAX)
        return false;
    if (const std::less<const void*> before; !before(data, data_) && before(data, data_ + memSize_)) {
        const ByteBuffer copy(data, static_cast<uint32_t>(size));
        return size == 0 || insert(position, copy.data_, size);
    }
    if (!shiftAt(position, static_cast<int32_t>(size)))
        return false;
    std::copy_n(static_cast<const uint8_t*>(data), size, data_ + position);
    return true;
}

bool ByteBuffer::put(const StringView& text)
{
    const char16_t* units = text.text();
    const uint64_t size = text.units<char16_t>().size() * sizeof(char16_t);
    return grow(fillSize_ + size + sizeof(char16_t)) && insert(fillSize_, units, size) && put(u'\0');
}

bool ByteBuffer::appendString8(const char* text)
{
    return insert(fillSize_, text, byteLength(text));
}

bool ByteBuffer::appendString16(const char16_t* text)
{
    return insert(fillSize_, text, byteLength(text));
}

bool ByteBuffer::prependString8(const char* text)
{
    return text && *text && insert(0, text, byteLength(text));
}

bool ByteBuffer::prependString16(const char16_t* text)
{
    return text && *text && insert(0, text, byteLength(text));
}

bool ByteBuffer::shiftAt(uint32_t position, int32_t amount)
{
    const int64_t tailStart = int64_t{position} - std::min(amount, 0);
    const int64_t newFillSize = int64_t{fillSize_} + amount;
    if (tailStart > fillSize_ || (amount < 0 && newFillSize == 0) || !grow(newFillSize))
        return false;
    if (amount != 0)
        std::memmove(data_ + tailStart + amount, data_ + tailStart, fillSize_ - tailStart);
    fillSize_ = static_cast<uint32_t>(newFillSize);
    return true;
}

void ByteBuffer::shift(int32_t amount, uint8_t value)
{
    uint8_t* const end = data_ + memSize_;
    if (amount >= 0)
        std::fill(data_, std::shift_right(data_, end, amount), value);
    else
        std::fill(std::shift_left(data_, end, -int64_t{amount}), end, value);
}

bool ByteBuffer::copy(uint32_t from, uint32_t to, uint32_t size)
{
    const uint64_t end = uint64_t{to} + size;
    if (size == 0 || uint64_t{from} + size > memSize_ || end > UINT32_MAX ||
        !setSize(std::max(memSize_, static_cast<uint32_t>(end))))
        return false;
    std::memmove(data_ + to, data_ + from, size);
    return true;
}

uint32_t ByteBuffer::get(void* destination, uint32_t size)
{
    size = std::min(size, memSize_ - fillSize_);
    std::copy_n(data_ + fillSize_, size, static_cast<uint8_t*>(destination));
    fillSize_ += size;
    return size;
}

bool ByteBuffer::swap(void* data, uint32_t size, int16_t elementSize)
{
    if (elementSize != 2 && elementSize != 4 && elementSize != 8)
        return false;
    auto* element = static_cast<uint8_t*>(data);
    for (uint32_t left = size / elementSize; left > 0; --left, element += elementSize)
        std::reverse(element, element + elementSize);
    return true;
}

bool ByteBuffer::toHexString(String& result) const
{
    constexpr char kDigits[] = "0123456789ABCDEF";
    String text;
    if (!data_ || memSize_ > String::kMaxLength / 2 || !text.resize(2 * memSize_, false))
        return false;
    auto* out = static_cast<char*>(text.buffer());
    for (const uint8_t byte : std::span(data_, memSize_)) {
        *out++ = kDigits[byte >> 4];
        *out++ = kDigits[byte & 0xF];
    }
    text.updateLength();
    result.take(text);
    return true;
}

bool ByteBuffer::fromHexString(const char* text)
{
    fillSize_ = 0;
    const size_t length = byteLength(text);
    if (length == 0 || length % 2 != 0 || length / 2 > UINT32_MAX || !setSize(static_cast<uint32_t>(length / 2)))
        return false;
    for (uint8_t& byte : std::span(data_, memSize_)) {
        if (std::from_chars(text, text + 2, byte, 16).ptr != text + 2)
            return false;
        text += 2;
    }
    fillSize_ = memSize_;
    return true;
}

void ByteBuffer::take(ByteBuffer& other)
{
    if (&other == this)
        return;
    setSize(0);
    std::swap(data_, other.data_);
    std::swap(memSize_, other.memSize_);
    std::swap(fillSize_, other.fillSize_);
}

void* ByteBuffer::pass()
{
    memSize_ = fillSize_ = 0;
    return std::exchange(data_, nullptr);
}

template <class From, class To>
bool ByteBuffer::convertText(int32_t (*convert)(To*, const From*, int32_t, CodePage), CodePage codePage)
{
    if (fillSize_ == 0)
        return true;
    const auto* units = reinterpret_cast<const From*>(data_);
    const uint32_t count = fillSize_ / sizeof(From);
    if (count == 0 || count >= String::kMaxLength)
        return false;
    const String source(units, static_cast<int32_t>(count));
    // The result may have as many units as the terminated source has bytes.
    const uint32_t capacity = (count + (units[count - 1] != 0 ? 1 : 0)) * sizeof(From);
    ByteBuffer result(static_cast<uint32_t>(capacity * sizeof(To)));
    if (!result.data_ || (source.isEmpty() && units[0] != 0))
        return false;
    const From* text = source.isEmpty() ? units : source.units<From>().data();
    const int32_t written =
        convert(reinterpret_cast<To*>(result.data_), text, static_cast<int32_t>(capacity), codePage);
    if (written < 1)
        return false;
    result.fillSize_ = (written - 1) * sizeof(To);
    take(result);
    return true;
}

bool ByteBuffer::toWideString(CodePage codePage)
{
    return convertText(multiByteToWide, codePage);
}

bool ByteBuffer::toMultibyteString(CodePage codePage)
{
    return convertText(wideToMultiByte, codePage);
}

} // namespace Tollerwyn
