#include "host/console.h"

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace Tollerwyn::Host {

std::vector<std::string> setUpConsole(int argumentCount, char** arguments)
{
    // A reader that leaves a pipe early is a failure to write, reported as such, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    return {arguments + 1, arguments + argumentCount};
}

std::span<const int> interruptSignals()
{
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    return kSignals;
}

bool isStandardOutput(const std::filesystem::path& path)
{
    struct stat output {};
    struct stat named {};
    return fstat(STDOUT_FILENO, &output) == 0 && stat(path.c_str(), &named) == 0 && output.st_dev == named.st_dev &&
           output.st_ino == named.st_ino;
}

bool errorOutputIsTerminal()
{
    return isatty(STDERR_FILENO);
}

} // namespace Tollerwyn::Host
