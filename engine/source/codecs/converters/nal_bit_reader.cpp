/*
 * Every read ends in bit(), which loads one byte at a time, drops emulation-prevention bytes and
 * gives out bits from the highest down. A read that fails doesn't give back the bits it took.
 */
#include "engine/source/codecs/converters/nal_bit_reader.h"

namespace Tollerwyn::Video {

namespace {

constexpr int kLongestCode = 31;
constexpr uint8_t kEmulationPrevention = 3;

} // namespace

std::optional<bool> NalBitReader::bit()
{
    if (bitsLeft_ == 0) {
        if (rest_.empty())
            return std::nullopt;
        // The zeros are counted across calls: in 0 0 3 1 the 3 is dropped and the 1 is loaded in
        // its place.
        if (unescapes_ && zeros_ >= 2 && rest_.front() == kEmulationPrevention) {
            zeros_ = 0;
            rest_ = rest_.subspan(1);
            if (rest_.empty())
                return std::nullopt;
        }
        byte_ = rest_.front();
        rest_ = rest_.subspan(1);
        zeros_ = byte_ == 0 ? zeros_ + 1 : 0;
        bitsLeft_ = 8;
    }
    --bitsLeft_;
    return (byte_ >> bitsLeft_ & 1) != 0;
}

std::optional<uint32_t> NalBitReader::bits(int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        const std::optional<bool> next = bit();
        if (!next)
            return std::nullopt;
        value = value << 1 | *next;
    }
    return value;
}

bool NalBitReader::skip(int64_t count)
{
    for (; count > 0; --count) {
        if (!bit())
            return false;
    }
    return true;
}

std::optional<uint32_t> NalBitReader::number()
{
    int zeros = 0;
    // An ended unit also differs from true, so it enters the loop and returns none there.
    for (std::optional<bool> next = bit(); next != true; next = bit()) {
        if (!next || ++zeros > kLongestCode)
            return std::nullopt;
    }
    const std::optional<uint32_t> suffix = bits(zeros);
    if (!suffix)
        return std::nullopt;
    // The bits 00101 have two zeros and the suffix 1, so they give 3 + 1 = 4.
    return (uint32_t{1} << zeros) - 1 + *suffix;
}

std::optional<int32_t> NalBitReader::signedNumber()
{
    const std::optional<uint32_t> code = number();
    if (!code)
        return std::nullopt;
    // Codes 1, 2, 3 and 4 give 1, -1, 2 and -2.
    const auto magnitude = static_cast<int32_t>((uint64_t{*code} + 1) / 2);
    return *code % 2 == 1 ? magnitude : -magnitude;
}

} // namespace Tollerwyn::Video
