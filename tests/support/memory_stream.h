/*
 * Serves reads and writes from one string at one shared position, which moves on by the number of
 * bytes handled. Both members are open, so a test can set or check them directly.
 */
#pragma once

#include "morvelt/byte_stream.h"
#include "morvelt/implements.h"

#include <string>

namespace Tollerwyn::Test {

/// A host's byte stream over a string. It seeks only from the start.
struct MemoryStream final : Implements<IByteStream> {
    std::string bytes;
    int64_t position = 0;

    explicit MemoryStream(std::string content = {}) : bytes(std::move(content)) {}

    // Reading at or past the end gives a count of 0 and still Ok. With 10 bytes and position 8, a
    // request for 4 gives 2.
    Result read(void* buffer, int64_t size, int64_t* count) override
    {
        *count = position < std::ssize(bytes)
                     ? static_cast<int64_t>(bytes.copy(static_cast<char*>(buffer), size, position))
                     : 0;
        position += *count;
        return Result::Ok;
    }
    Result write(const void* buffer, int64_t size, int64_t* count) override
    {
        // Overwrites what is there and grows the string at its end: 4 bytes written at position 8
        // of 10 leave 12. A position past the end throws.
        bytes.replace(position, size, static_cast<const char*>(buffer), size);
        *count = size;
        position += size;
        return Result::Ok;
    }
    Result seek(int64_t to, SeekMode, int64_t* newPosition) override
    {
        position = to;
        return newPosition ? tell(newPosition) : Result::Ok;
    }
    Result tell(int64_t* at) override
    {
        *at = position;
        return Result::Ok;
    }
};

} // namespace Tollerwyn::Test
