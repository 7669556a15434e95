#pragma once

#include <cstdint>

namespace Tollerwyn {

/// What an operation answers. The values are those of COM; a peer may answer others of that family.
enum class Result : uint32_t {
    Ok = 0,
    False = 1, ///< Nothing done, not found, or the answer is no.
    NotImplemented = 0x80004001,
    NoInterface = 0x80004002,
    Failed = 0x80004005,
    Unexpected = 0x8000FFFF, ///< A needed object is missing.
    OutOfMemory = 0x8007000E,
    InvalidArgument = 0x80070057,
};

/// False is not an error.
constexpr bool isError(Result result)
{
    return static_cast<int32_t>(result) < 0;
}

constexpr Result okIf(bool condition)
{
    return condition ? Result::Ok : Result::False;
}

} // namespace Tollerwyn
