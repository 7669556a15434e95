#include "host/console.h"

#include <unistd.h>

namespace Tollerwyn::Host {

std::vector<std::string> setUpConsole(int argumentCount, char** arguments)
{
    return {arguments + 1, arguments + argumentCount};
}

bool errorOutputIsTerminal()
{
    return isatty(STDERR_FILENO);
}

} // namespace Tollerwyn::Host
