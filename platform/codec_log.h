#pragma once

#include "morvelt/host_logger.h"

namespace Tollerwyn::Platform {

/// Takes one line that a codec of the system has logged, without its line break. Any thread may call it.
using CodecLogWriter = void (*)(LogLevel level, const char* line);

/// Sends what the system's codecs log to `writer`, in place of the terminal; null gives it back to the system. Once
/// this returns, no line goes to the writer before. The codecs of Windows do not print.
void routeCodecLog(CodecLogWriter writer);

} // namespace Tollerwyn::Platform
