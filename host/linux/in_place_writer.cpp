#include "host/in_place_writer.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Tollerwyn::Host {

namespace {

std::string reasonOf(int error)
{
    std::string reason = std::generic_category().message(error);
    if (!reason.empty())
        reason.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(reason.front())));
    return reason;
}

/// Opening a pipe for writing waits for its reader, and no signal ends that wait: so it is asked again and again.
int openForWriting(const std::filesystem::path& path, const std::function<bool()>& isCancelled)
{
    constexpr int kPatienceMilliseconds = 10;
    for (;;) {
        const int file = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (file >= 0 || errno != ENXIO)
            return file;
        if (isCancelled()) {
            errno = ECANCELED;
            return -1;
        }
        poll(nullptr, 0, kPatienceMilliseconds);
    }
}

} // namespace

std::string writeInPlace(const std::filesystem::path& from, const std::filesystem::path& to,
                         const std::function<bool()>& isCancelled)
{
    // A reader that leaves the pipe early is a failure to write, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::ifstream source(from, std::ios::binary);
    const int target = openForWriting(to, isCancelled);
    if (target < 0 && errno == ECANCELED)
        throw std::runtime_error("cancelled");
    if (target < 0)
        return reasonOf(errno);
    std::string failure;
    if (fcntl(target, F_SETFL, fcntl(target, F_GETFL) & ~O_NONBLOCK) != 0)
        failure = reasonOf(errno);
    std::vector<char> buffer(size_t{1} << 16);
    while (failure.empty() && source.read(buffer.data(), std::ssize(buffer)).gcount() > 0) {
        for (std::streamsize done = 0; failure.empty() && done < source.gcount();) {
            const ssize_t written = write(target, buffer.data() + done, static_cast<size_t>(source.gcount() - done));
            if (written >= 0)
                done += written;
            else if (errno != EINTR)
                failure = reasonOf(errno);
        }
    }
    if (failure.empty() && source.bad())
        failure = "the finished file cannot be read back";
    if (close(target) != 0 && failure.empty())
        failure = reasonOf(errno);
    return failure;
}

} // namespace Tollerwyn::Host
