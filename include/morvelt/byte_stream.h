#pragma once

#include "morvelt/unknown.h"

namespace Tollerwyn {

/// Where a seek counts from.
enum class SeekMode : int32_t { FromStart = 0, FromCurrent = 1, FromEnd = 2 };

/// A stream of bytes that the host provides. The out pointers may be null.
struct IByteStream : IUnknown {
    virtual Result read(void* buffer, int64_t size, int64_t* bytesRead) = 0;
    virtual Result write(const void* buffer, int64_t size, int64_t* bytesWritten) = 0;
    virtual Result seek(int64_t position, SeekMode mode, int64_t* newPosition) = 0;
    virtual Result tell(int64_t* position) = 0;
};

} // namespace Tollerwyn
