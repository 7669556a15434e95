#pragma once

#include <cstdint>
#include <span>

namespace Tollerwyn {

/// Reads big-endian fields from bytes that cannot be trusted.
///
/// A read past the end gives zeros and leaves the reader failed and empty, so a parser reads a whole record and asks
/// ok() once.
class ByteReader {
public:
    using Bytes = std::span<const uint8_t>;

    explicit ByteReader(Bytes bytes) : rest_(bytes) {}

    bool ok() const { return ok_; }
    Bytes rest() const { return rest_; }

    Bytes bytes(uint64_t count)
    {
        if (count > rest_.size()) {
            ok_ = false;
            return rest_ = {};
        }
        const Bytes taken = rest_.first(count);
        rest_ = rest_.subspan(count);
        return taken;
    }

    void skip(uint64_t count) { bytes(count); }

    /// An unsigned number of up to 8 bytes.
    uint64_t number(size_t width)
    {
        uint64_t value = 0;
        for (const uint8_t byte : bytes(width))
            value = value << 8 | byte;
        return value;
    }

    uint8_t u8() { return static_cast<uint8_t>(number(1)); }
    uint16_t u16() { return static_cast<uint16_t>(number(2)); }
    uint32_t u32() { return static_cast<uint32_t>(number(4)); }
    uint64_t u64() { return number(8); }
    int32_t i32() { return static_cast<int32_t>(u32()); }

private:
    Bytes rest_;
    bool ok_ = true;
};

} // namespace Tollerwyn
