#pragma once

#include "base/log.h"

#include <memory>

namespace Tollerwyn {

/// A target that writes to the host's logger "Morvelt"; null if there is no connection and none can be made. All such
/// targets share one connection, which ends with the last of them if the first one made it.
IPtr<ILogTarget> createHostLoggerRef(IHostLoggerRegistry* registry);

/// True if connected, now or earlier.
bool connectLogging(IHostLoggerRegistry* registry);
bool isLoggingConnected();
/// False if there was no connection.
bool disconnectLogging();

/// The host's logger of that name, whose registry the pointer keeps alive. Without one it is the "NopLogger", which
/// swallows messages and throws std::logic_error when configured.
std::shared_ptr<IHostLogger> getLogger(const char* name);

/// What follows the last '/'.
constexpr std::string_view fileNameOfPath(std::string_view path)
{
    return path.substr(path.rfind('/') + 1);
}

} // namespace Tollerwyn
