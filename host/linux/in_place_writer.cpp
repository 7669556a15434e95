#include "host/in_place_writer.h"

#include "host/file_rights.h"

#include <algorithm>
#include <cerrno>
#include <span>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Tollerwyn::Host {

namespace {

/// How long a wait for the other end of a pipe goes on before it asks whether it was cancelled.
constexpr int kPatienceMilliseconds = 10;

std::string reasonOf(int error)
{
    return Host::reasonOf(std::error_code(error, std::generic_category()));
}

/// Closes the file when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    /// Answers the system's error, or 0.
    int close()
    {
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

/// Opening a pipe for writing waits for its reader, and no signal ends that wait: so it is asked again and again.
/// The file stays non-blocking, so that a reader who never reads cannot hold the writer either. A regular file keeps
/// its bytes until room for the new ones has been made.
int openForWriting(const std::filesystem::path& path, const std::function<bool()>& isCancelled)
{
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

/// Gives a regular file the blocks for `size` bytes, before any of its own bytes are written over. Where there is no
/// room, it is left as it was. Answers why it failed, or an empty text.
std::string makeRoom(int file, const struct stat& old, off_t size)
{
    if (size == 0)
        return {};
    int result = 0;
    do {
        result = fallocate(file, 0, 0, size);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return {};
    const int error = errno;
    if (error == EOPNOTSUPP || error == ENOSYS) {
        // A file system that cannot set blocks aside: what it says it has free is the best that is known.
        struct statvfs disk {};
        const auto needed =
            static_cast<unsigned long long>(size) -
            std::min(static_cast<unsigned long long>(size), static_cast<unsigned long long>(old.st_blocks) * 512);
        if (fstatvfs(file, &disk) == 0 && static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < needed)
            return reasonOf(ENOSPC);
        return {};
    }
    // What was set aside before the failure goes again; the bytes were never touched.
    struct stat now {};
    if (fstat(file, &now) == 0 && now.st_size != old.st_size) {
        [[maybe_unused]] const int ignored = ftruncate(file, old.st_size);
    }
    return reasonOf(error);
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

/// Copies the source to the target from where each is. Answers why it failed, or an empty text.
std::string copy(int source, int target, const std::function<bool()>& isCancelled)
{
    std::vector<char> buffer(size_t{1} << 16);
    for (;;) {
        const ssize_t size = read(source, buffer.data(), buffer.size());
        if (size == 0)
            return {};
        if (size < 0 && errno == EINTR)
            continue;
        if (size < 0)
            return "the finished file cannot be read back: " + reasonOf(errno);
        if (std::string failure = writeAll(target, std::span(buffer).first(static_cast<size_t>(size)), isCancelled);
            !failure.empty())
            return failure;
    }
}

} // namespace

std::string writeInPlace(const std::filesystem::path& from, const std::filesystem::path& to,
                         const std::function<bool()>& isCancelled)
{
    FileDescriptor source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat finished {};
    if (source.get() < 0 || fstat(source.get(), &finished) != 0)
        return "the finished file cannot be read back: " + reasonOf(errno);
    FileDescriptor target(openForWriting(to, isCancelled));
    if (target.get() < 0 && errno == ECANCELED)
        throw std::runtime_error("cancelled");
    struct stat old {};
    if (target.get() < 0 || fstat(target.get(), &old) != 0)
        return reasonOf(errno);
    const bool isRegular = S_ISREG(old.st_mode);
    if (isRegular) {
        if (std::string failure = makeRoom(target.get(), old, finished.st_size); !failure.empty())
            return failure;
    }
    std::string failure = copy(source.get(), target.get(), isCancelled);
    // A longer file that was there loses its end.
    if (failure.empty() && isRegular && ftruncate(target.get(), finished.st_size) != 0)
        failure = reasonOf(errno);
    if (const int error = target.close(); error != 0 && failure.empty())
        failure = reasonOf(error);
    return failure;
}

} // namespace Tollerwyn::Host
