#pragma once

// Kept for hosts; nothing in the module calls it.

#include "morvelt/uid.h"

#include <array>

namespace Tollerwyn {

/// A Uid that can be generated, printed and parsed.
struct FUID : Uid {
    /// The four words in which ids are written in source: the 32 digits of the registry form, eight at a time.
    using Longs = std::array<uint32_t, 4>;

    enum class PrintStyle : int32_t { InlineUid = 0, DeclareUid = 1, Constructor = 2, DeclareClassIid = 3 };

    static constexpr size_t kStringSize = 33;
    static constexpr size_t kRegistryStringSize = 39;

    FUID() = default;
    FUID(const Uid& id) : Uid(id) {}
    FUID(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) { fromLongs({l1, l2, l3, l4}); }

    /// Leaves the id unchanged if it fails.
    bool generate();
    bool isValid() const { return *this != Uid(); }

    Longs toLongs() const;
    void fromLongs(const Longs& longs);
    uint32_t getLong1() const { return toLongs()[0]; }
    uint32_t getLong2() const { return toLongs()[1]; }
    uint32_t getLong3() const { return toLongs()[2]; }
    uint32_t getLong4() const { return toLongs()[3]; }

    /// 32 digits, into kStringSize characters.
    void toString(char* out) const;
    /// "{...}", into kRegistryStringSize characters.
    void toRegistryString(char* out) const;
    /// Both check the length alone; a byte that does not parse is 0.
    bool fromString(const char* text);
    bool fromRegistryString(const char* text);

    /// As source code. Without a buffer the text goes to the debugger.
    void print(PrintStyle style, char* out = nullptr, size_t size = 0) const;
};

} // namespace Tollerwyn
