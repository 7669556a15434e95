#pragma once

#include "morvelt/host_logger.h"

namespace Tollerwyn::Platform::StandIn {

/// Takes one line of the libav libraries, without its line break.
using LibavLogWriter = void (*)(LogLevel level, const char* line);

/// Sends every line that the libav libraries log, whoever made the context, to `writer`; null gives them back to
/// libav's own printing. Once this returns, no line goes to the writer before, so that its library may be unloaded.
/// The libraries' errors come as Debug, all else as Trace: most are about damaged streams, which the module reports
/// in its own words, and the decoders here push theirs further down.
void setLibavLogWriter(LibavLogWriter writer);

} // namespace Tollerwyn::Platform::StandIn
