#pragma once

// Kept for hosts; nothing in the module calls it.

#include "base/characters.h"

namespace Tollerwyn {

class String;
class StringView;

/// A block from `malloc`, of which the first fillSize() bytes are in use. It grows in steps of its delta. An operation
/// that cannot grow it, or whose range lies outside it, answers false and changes nothing.
class ByteBuffer {
public:
    static constexpr uint32_t kDefaultDelta = 4096;

    ByteBuffer() = default;
    /// A copy, all of it in use. The next two constructors leave nothing in use.
    ByteBuffer(const void* data, uint32_t size);
    ByteBuffer(uint32_t size, uint8_t value);
    explicit ByteBuffer(uint32_t size) { setSize(size); }
    ByteBuffer(const ByteBuffer& other) { *this = other; }
    ByteBuffer& operator=(const ByteBuffer& other);
    ~ByteBuffer() { setSize(0); }

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    uint32_t memSize() const { return memSize_; }
    uint32_t fillSize() const { return fillSize_; }
    /// Outside the block it points to a zero.
    uint8_t* at(uint32_t index) { return index < memSize_ ? data_ + index : &(outside_ = 0); }
    /// Compares the whole blocks, used or not.
    bool equals(const ByteBuffer& other) const;

    void setDelta(uint32_t delta) { delta_ = delta != 0 ? delta : kDefaultDelta; }
    bool setSize(uint32_t size);
    bool setFillSize(uint32_t size);
    bool truncateToFillSize();

    bool put(uint8_t byte) { return put(&byte, 1); }
    bool put(char byte) { return put(&byte, 1); }
    bool put(char16_t unit) { return put(&unit, sizeof unit); }
    bool put(const void* data, uint32_t size) { return insert(fillSize_, data, size); }
    /// The UTF-16 text and a terminator.
    bool put(const StringView& text);
    bool prepend(uint8_t byte) { return insert(0, &byte, 1); }
    bool prepend(char16_t unit) { return insert(0, &unit, sizeof unit); }
    /// These four leave the terminator out.
    bool appendString8(const char* text);
    bool appendString16(const char16_t* text);
    bool prependString8(const char* text);
    bool prependString16(const char16_t* text);

    /// Opens a gap in the used bytes or, for a negative amount, removes some of them (never all).
    bool shiftAt(uint32_t position, int32_t amount);
    bool shiftFront(int32_t amount) { return shiftAt(0, amount); }
    /// Moves the whole block's content, and fills what comes free.
    void shift(int32_t amount, uint8_t value = 0);
    bool copy(uint32_t from, uint32_t to, uint32_t size);
    /// Reads on from the fill size, which it advances. Answers the bytes read.
    uint32_t get(void* destination, uint32_t size);

    /// Reverses the bytes of each element of 2, 4 or 8 bytes.
    bool swap(int16_t elementSize) { return swap(data_, memSize_, elementSize); }
    static bool swap(void* data, uint32_t size, int16_t elementSize);

    /// Of the whole block.
    bool toHexString(String& result) const;
    bool fromHexString(const char* text);

    void take(ByteBuffer& other);
    /// The caller frees the block.
    [[nodiscard]] void* pass();

    /// Both convert the text in the used bytes. The result is terminated just behind the used bytes.
    bool toWideString(CodePage codePage = CodePage::Ansi);
    bool toMultibyteString(CodePage codePage = CodePage::Ansi);

private:
    bool grow(uint64_t needed);
    bool insert(uint32_t position, const void* data, uint64_t size);
    template <class From, class To>
    bool convertText(int32_t (*convert)(To*, const From*, int32_t, CodePage), CodePage codePage);

    uint8_t* data_ = nullptr;
    uint32_t memSize_ = 0;
    uint32_t fillSize_ = 0;
    uint32_t delta_ = kDefaultDelta;
    uint8_t outside_ = 0;
};

} // namespace Tollerwyn
