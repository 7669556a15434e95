#pragma once

#include "tests/support/shell.h"

namespace Tollerwyn::Test {

/// The shell command that starts this build's morvelt-host.
std::string hostCommand();

/// Runs morvelt-host with these arguments, words of a shell command.
CommandResult runHost(const std::string& arguments);

} // namespace Tollerwyn::Test
