/*
 * Builds the host program's command line and runs it; the arguments reach the shell as written, so
 * callers quote them.
 */
#include "tests/support/host_program.h"

#include "tests/support/files.h"

namespace Tollerwyn::Test {

std::string hostCommand()
{
    return shellWord(buildDirectory() / "bin/morvelt-host");
}

CommandResult runHost(const std::string& arguments)
{
    return runShell(hostCommand() + " " + arguments);
}

} // namespace Tollerwyn::Test
