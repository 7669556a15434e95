#pragma once

#include "tests/support/shell.h"

namespace Tollerwyn::Test {

/// The shell command that starts this build's morvelt-host.
std::string hostCommand();

inline CommandResult runHost(const std::string& arguments)
{
    return runShell(hostCommand() + " " + arguments);
}

} // namespace Tollerwyn::Test
