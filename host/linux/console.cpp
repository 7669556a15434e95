#include "host/console.h"

#include <csignal>

#include <unistd.h>

namespace Tollerwyn::Host {

std::vector<std::string> setUpConsole(int argumentCount, char** arguments)
{
    return {arguments + 1, arguments + argumentCount};
}

std::span<const int> interruptSignals()
{
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    return kSignals;
}

bool errorOutputIsTerminal()
{
    return isatty(STDERR_FILENO);
}

} // namespace Tollerwyn::Host
