#include "host/console.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

namespace Tollerwyn::Host {

std::vector<std::string> setUpConsole(int argumentCount, char** arguments)
{
    // A standard stream that the program was started without would be the number of the next file opened, which
    // would then take what is printed. Read-only, it refuses writes as a closed one does.
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(stream, F_GETFD) < 0 && errno == EBADF) {
            const int nothing = open("/dev/null", O_RDONLY);
            if (nothing >= 0 && nothing != stream) {
                dup2(nothing, stream);
                close(nothing);
            }
        }
    }
    // A reader that leaves a pipe early is a failure to write, reported as such, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    // Likewise a file that grows past the size limit of the process: its write fails with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    return {arguments + 1, arguments + argumentCount};
}

std::span<const int> interruptSignals()
{
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    return kSignals;
}

bool isIgnored(int signal)
{
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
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
