#include "host/in_place_writer.h"

#include "host/file_rights.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <span>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Tollerwyn::Host {

namespace {

/// How long a wait for the other end of a pipe goes on before it asks whether it was cancelled.
constexpr int kPatienceMilliseconds = 10;

std::string reasonOf(int error)
{
    return Host::reasonOf(std::error_code(error, std::generic_category()));
}

/// Opening a pipe for writing waits for its reader, and no signal ends that wait: so it is asked again and again.
/// The file stays non-blocking, so that a reader who never reads cannot hold the writer either.
int openForWriting(const std::filesystem::path& path, const std::function<bool()>& isCancelled)
{
    for (;;) {
        // A regular file with other names is emptied first; a pipe or a device ignores that.
        const int file = open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
        if (file >= 0 || errno != ENXIO)
            return file;
        if (isCancelled()) {
            errno = ECANCELED;
            return -1;
        }
        poll(nullptr, 0, kPatienceMilliseconds);
    }
}

/// Writes all the bytes, waiting while the target has no room for them. Answers why it failed, or an empty text.
std::string writeAll(int target, std::span<const char> bytes, const std::function<bool()>& isCancelled)
{
    while (!bytes.empty()) {
        const ssize_t written = write(target, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes = bytes.subspan(static_cast<size_t>(written));
            continue;
        }
        if (errno != EAGAIN && errno != EINTR)
            return reasonOf(errno);
        if (isCancelled())
            throw std::runtime_error("cancelled");
        pollfd room{.fd = target, .events = POLLOUT, .revents = 0};
        poll(&room, 1, kPatienceMilliseconds);
    }
    return {};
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
    std::vector<char> buffer(size_t{1} << 16);
    try {
        while (failure.empty() && source.read(buffer.data(), std::ssize(buffer)).gcount() > 0)
            failure = writeAll(target, std::span(buffer).first(static_cast<size_t>(source.gcount())), isCancelled);
    } catch (...) {
        close(target);
        throw;
    }
    if (failure.empty() && source.bad())
        failure = "the finished file cannot be read back";
    if (close(target) != 0 && failure.empty())
        failure = reasonOf(errno);
    return failure;
}

} // namespace Tollerwyn::Host
