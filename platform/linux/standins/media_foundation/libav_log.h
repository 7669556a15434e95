#pragma once

#include "morvelt/host_logger.h"

namespace Tollerwyn::Platform::StandIn {

/// Takes one line of the libav libraries, without its line break.
using LibavLogWriter = void (*)(LogLevel level, const char* line);

/// Sends every line that the libav libraries log at or above libav's level (`av_log_set_level`), whoever made the
/// context, to `writer`; lines below it are not even formatted. A context's level offset does not count against
/// that level, since the decoders here use it only to rank their lines lower in the module's log. Null puts libav's own
/// printing back in place. libav has no way to ask for the callback in place, so a program with a callback of its own
/// installs it again once the writer is gone. Once this returns, no line goes to the writer before, so that its library
/// may be unloaded. The libraries' errors come as Debug, all else as Trace: most are about damaged streams, which the
/// module reports in its own words, and the decoders here push theirs further down.
void setLibavLogWriter(LibavLogWriter writer);

} // namespace Tollerwyn::Platform::StandIn
