#include "base/fuid.h"

#include "platform/system.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace Tollerwyn {

namespace {

/// Which byte each pair of digits shows: the first three fields are little-endian.
constexpr size_t kByteOfPair[] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

} // namespace

bool FUID::generate()
{
    const std::optional<Uid> id = Platform::createUid();
    if (id)
        static_cast<Uid&>(*this) = *id;
    return id.has_value();
}

FUID::Longs FUID::toLongs() const
{
    Longs longs{};
    for (size_t i = 0; i < sizeof bytes; ++i)
        longs[i / 4] = longs[i / 4] << 8 | bytes[kByteOfPair[i]];
    return longs;
}

void FUID::fromLongs(const Longs& longs)
{
    for (size_t i = 0; i < sizeof bytes; ++i)
        bytes[kByteOfPair[i]] = static_cast<uint8_t>(longs[i / 4] >> (24 - i % 4 * 8));
}

void FUID::toString(char* out) const
{
    const auto [l1, l2, l3, l4] = toLongs();
    if (out)
        std::snprintf(out, kStringSize, "%08X%08X%08X%08X", l1, l2, l3, l4);
}

void FUID::toRegistryString(char* out) const
{
    const auto [l1, l2, l3, l4] = toLongs();
    if (out)
        std::snprintf(out, kRegistryStringSize, "{%08X-%04X-%04X-%04X-%04X%08X}", l1, l2 >> 16, l2 & 0xFFFF, l3 >> 16,
                      l3 & 0xFFFF, l4);
}

bool FUID::fromString(const char* text)
{
    if (!text || std::strlen(text) != kStringSize - 1)
        return false;
    static_cast<Uid&>(*this) = Uid();
    for (size_t i = 0; i < sizeof bytes; ++i)
        std::from_chars(text + 2 * i, text + 2 * i + 2, bytes[kByteOfPair[i]], 16);
    return true;
}

bool FUID::fromRegistryString(const char* text)
{
    if (!text || std::strlen(text) != kRegistryStringSize - 1)
        return false;
    std::string digits = text;
    for (const size_t punctuation : {37, 24, 19, 14, 9, 0})
        digits.erase(punctuation, 1);
    return fromString(digits.c_str());
}

void FUID::print(PrintStyle style, char* out, size_t size) const
{
    if (!out || size == 0) {
        char text[128];
        print(style, text, sizeof text);
        Platform::writeToDebugger(text);
        Platform::writeToDebugger("\n");
        return;
    }
    constexpr const char* kOpenings[] = {"INLINE_UID (", "DECLARE_UID (", "FUID (", "DECLARE_CLASS_IID (Interface, "};
    const char* opening = kOpenings[std::min(static_cast<size_t>(style), std::size(kOpenings) - 1)];
    const auto [l1, l2, l3, l4] = toLongs();
    std::snprintf(out, size, "%s0x%08X, 0x%08X, 0x%08X, 0x%08X)", opening, l1, l2, l3, l4);
}

} // namespace Tollerwyn
