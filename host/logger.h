#pragma once

#include "morvelt/host_logger.h"
#include "morvelt/implements.h"

#include <functional>
#include <string_view>

namespace Tollerwyn::Host {

/// Takes each message of the module, on the thread that wrote it.
using LogWriter = std::function<void(LogLevel level, std::string_view text)>;

/// The host's logging, in which every logger writes to the same place.
IPtr<IHostLoggingProvider> createLoggingProvider(LogWriter writer);

} // namespace Tollerwyn::Host
