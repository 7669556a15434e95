#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Tollerwyn {

/// A 16-byte interface, class or service id, in the byte order of a COM GUID.
struct Uid {
    uint8_t bytes[16]{};

    constexpr Uid() = default;

    /// From the registry form without its braces: "F52B7AAE-DE72-416D-8AF1-8ACE9DD7BD5E".
    explicit constexpr Uid(const char (&text)[37])
    {
        // The first three fields are little-endian.
        constexpr size_t kDigitsOfByte[] = {6, 4, 2, 0, 11, 9, 16, 14, 19, 21, 24, 26, 28, 30, 32, 34};
        const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<uint8_t>(digit(text[kDigitsOfByte[i]]) << 4 | digit(text[kDigitsOfByte[i] + 1]));
    }

    friend constexpr bool operator==(const Uid&, const Uid&) = default;
};
static_assert(sizeof(Uid) == 16 && alignof(Uid) == 1);

/// The id of `Interface`. The type keeps an interface without an id from being asked for by the id it inherits.
/// An object that implements `Interface` also answers the id of `Parent`, if one is named.
template <class Interface, class Parent = void>
struct InterfaceId : Uid {
    using Self = Interface;
    using AlsoAnswers = Parent;
    using Uid::Uid;
};

} // namespace Tollerwyn
