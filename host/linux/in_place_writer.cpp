#include "host/in_place_writer.h"

#include "host/file_rights.h"
#include "host/linux/file_operations.h"
#include "host/linux/unnamed_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <span>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tollerwyn::Host {

ssize_t FileOperations::write(int file, const void* bytes, size_t size)
{
    return ::write(file, bytes, size);
}

ssize_t FileOperations::pwrite(int file, const void* bytes, size_t size, off_t offset)
{
    return ::pwrite(file, bytes, size, offset);
}

int FileOperations::fallocate(int file, int mode, off_t offset, off_t length)
{
    return ::fallocate(file, mode, offset, length);
}

int FileOperations::ftruncate(int file, off_t length)
{
    return ::ftruncate(file, length);
}

int FileOperations::fstatvfs(int file, struct statvfs* disk)
{
    return ::fstatvfs(file, disk);
}

namespace {

/// How long a wait for the other end of a pipe goes on before it asks whether it was cancelled.
constexpr int kPatienceMilliseconds = 10;
constexpr size_t kBufferSize = size_t{1} << 16;

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

WriteResult failedNow(WriteStep step)
{
    return WriteResult::failed(step, lastError());
}

/// Closes the file when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }

    int get() const { return fd_; }
    /// Answers the system's error, or none.
    std::error_code close()
    {
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? std::error_code() : lastError();
    }

private:
    int fd_;
};

/// Opening a pipe for writing waits for its reader, and no signal ends that wait: so it is asked again and again.
/// The file stays non-blocking, so that a reader who never reads cannot hold the writer either. It is opened for
/// writing alone: a pipe opened to be read as well would not wait for its reader.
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

/// The target as it is opened, and where the new bytes go in it.
struct OpenTarget {
    FileDescriptor file;
    struct stat old {};
    /// Where the first new byte goes.
    off_t start = 0;
    /// The file ends where the new bytes do, as a file written anew would.
    bool endsWithTheNewBytes = false;
    /// How the old bytes may be read, if they must be.
    std::filesystem::path readable;
};

std::filesystem::path pathOfDescriptor(int descriptor)
{
    return "/proc/self/fd/" + std::to_string(descriptor);
}

/// A descriptor is written at its own offset where it has one. A pipe or a terminal behind it is opened anew, so that
/// a wait for its reader may be cancelled; a socket cannot be, and is written as it is.
WriteResult openTarget(const InPlaceTarget& to, const std::function<bool()>& isCancelled, OpenTarget& target)
{
    if (to.descriptor >= 0) {
        struct stat behind {};
        if (fstat(to.descriptor, &behind) != 0)
            return failedNow(WriteStep::Opening);
        if (S_ISREG(behind.st_mode) || S_ISBLK(behind.st_mode) || S_ISSOCK(behind.st_mode)) {
            target.file = FileDescriptor(fcntl(to.descriptor, F_DUPFD_CLOEXEC, 0));
            target.readable = pathOfDescriptor(to.descriptor);
            if (target.file.get() < 0 || fstat(target.file.get(), &target.old) != 0)
                return failedNow(WriteStep::Opening);
            if (S_ISREG(target.old.st_mode)) {
                const bool appends = (fcntl(target.file.get(), F_GETFL) & O_APPEND) != 0;
                target.start = appends ? target.old.st_size : lseek(target.file.get(), 0, SEEK_CUR);
                if (target.start < 0)
                    return failedNow(WriteStep::Opening);
            }
            return {};
        }
    }
    const std::filesystem::path path = to.descriptor >= 0 ? pathOfDescriptor(to.descriptor) : to.path;
    target.file = FileDescriptor(openForWriting(path, isCancelled));
    if (target.file.get() < 0 && errno == ECANCELED)
        throw std::runtime_error("cancelled");
    if (target.file.get() < 0 || fstat(target.file.get(), &target.old) != 0)
        return failedNow(WriteStep::Opening);
    target.endsWithTheNewBytes = to.descriptor < 0;
    target.readable = path;
    return {};
}

/// Reads all of `size` bytes at `offset`, or fails.
bool readWhole(int file, std::span<char> bytes, off_t offset)
{
    while (!bytes.empty()) {
        const ssize_t size = pread(file, bytes.data(), bytes.size(), offset);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0) {
            if (size == 0)
                errno = EIO;
            return false;
        }
        bytes = bytes.subspan(static_cast<size_t>(size));
        offset += size;
    }
    return true;
}

/// The bytes of a regular file that the new ones are to replace, set aside in a file of their own without a name,
/// until the new bytes are whole.
class OldBytes {
public:
    /// Keeps the bytes from `start` up to `end`; answers why it cannot.
    WriteResult keep(const OpenTarget& target, off_t end)
    {
        start_ = target.start;
        length_ = target.old.st_size;
        if (end <= start_)
            return {};
        // The file may be open for writing alone: it is read by its name, which must still lead to it.
        const FileDescriptor reader(open(target.readable.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        struct stat read {};
        if (reader.get() < 0 || fstat(reader.get(), &read) != 0)
            return failedNow(WriteStep::KeepingOldBytes);
        if (read.st_dev != target.old.st_dev || read.st_ino != target.old.st_ino)
            return WriteResult::failed(WriteStep::KeepingOldBytes,
                                       std::make_error_code(std::errc::no_such_file_or_directory));
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        if (!error)
            kept_ = FileDescriptor(openUnnamedFile(folder, error));
        if (error)
            return WriteResult::failed(WriteStep::KeepingOldBytes, error);
        std::vector<char> buffer(kBufferSize);
        for (off_t at = start_; at < end;) {
            const auto size = static_cast<size_t>(std::min<off_t>(end - at, std::ssize(buffer)));
            const std::span<char> part = std::span(buffer).first(size);
            if (!readWhole(reader.get(), part, at) ||
                ::pwrite(kept_.get(), part.data(), size, at - start_) != static_cast<ssize_t>(size))
                return WriteResult::failed(WriteStep::KeepingOldBytes,
                                           errno ? lastError() : std::make_error_code(std::errc::io_error));
            at += static_cast<off_t>(size);
        }
        end_ = end;
        return {};
    }

    /// Writes the old bytes back over the new, and gives the file its old length and offset.
    std::error_code putBack(int file, FileOperations& system) const
    {
        std::vector<char> buffer(kBufferSize);
        for (off_t at = start_; at < end_;) {
            const auto size = static_cast<size_t>(std::min<off_t>(end_ - at, std::ssize(buffer)));
            if (!readWhole(kept_.get(), std::span(buffer).first(size), at - start_))
                return lastError();
            for (size_t done = 0; done < size;) {
                const ssize_t written =
                    system.pwrite(file, buffer.data() + done, size - done, at + static_cast<off_t>(done));
                if (written < 0 && errno != EINTR)
                    return lastError();
                done += static_cast<size_t>(std::max<ssize_t>(written, 0));
            }
            at += static_cast<off_t>(size);
        }
        struct stat now {};
        if (fstat(file, &now) != 0)
            return lastError();
        if (now.st_size != length_ && system.ftruncate(file, length_) != 0)
            return lastError();
        // A descriptor shared with others, such as the standard output, goes on from where it was.
        if (lseek(file, start_, SEEK_SET) < 0 && errno != ESPIPE)
            return lastError();
        return {};
    }

private:
    FileDescriptor kept_;
    off_t start_ = 0;
    off_t end_ = 0;
    off_t length_ = 0;
};

/// Sets aside the blocks for `size` new bytes from the target's start, before any of its own bytes are written over.
/// Where there is no room, it is left as it was.
WriteResult makeRoom(const OpenTarget& target, off_t size, FileOperations& system)
{
    if (size == 0)
        return {};
    const int file = target.file.get();
    // A file that goes on past the new bytes, or that others append to, keeps its length until they are written.
    const int mode = target.endsWithTheNewBytes ? 0 : FALLOC_FL_KEEP_SIZE;
    int result = 0;
    do {
        result = system.fallocate(file, mode, target.start, size);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return {};
    const int error = errno;
    if (error == EOPNOTSUPP || error == ENOSYS) {
        // A file system that cannot set blocks aside: what it says it has free is the best that is known, and the
        // old bytes kept aside cover the rest.
        struct statvfs disk {};
        const auto wanted = static_cast<unsigned long long>(target.start) + static_cast<unsigned long long>(size);
        const auto held = std::min(wanted, static_cast<unsigned long long>(target.old.st_blocks) * 512);
        if (system.fstatvfs(file, &disk) == 0 &&
            static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < wanted - held)
            return WriteResult::failed(WriteStep::MakingRoom, std::make_error_code(std::errc::no_space_on_device));
        return {};
    }
    // What was set aside before the failure goes again; the bytes were never touched.
    struct stat now {};
    if (fstat(file, &now) == 0 && now.st_size != target.old.st_size) {
        [[maybe_unused]] const int ignored = system.ftruncate(file, target.old.st_size);
    }
    return WriteResult::failed(WriteStep::MakingRoom, {error, std::generic_category()});
}

/// Writes all the bytes, waiting while the target has no room for them.
WriteResult writeAll(int target, std::span<const char> bytes, const std::function<bool()>& isCancelled,
                     FileOperations& system)
{
    while (!bytes.empty()) {
        const ssize_t written = system.write(target, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes = bytes.subspan(static_cast<size_t>(written));
            continue;
        }
        if (errno != EAGAIN && errno != EINTR)
            return failedNow(WriteStep::Writing);
        if (isCancelled())
            throw std::runtime_error("cancelled");
        pollfd room{.fd = target, .events = POLLOUT, .revents = 0};
        poll(&room, 1, kPatienceMilliseconds);
    }
    return {};
}

/// Copies the source to the target from where each is.
WriteResult copy(int source, int target, const std::function<bool()>& isCancelled, FileOperations& system)
{
    std::vector<char> buffer(kBufferSize);
    for (;;) {
        const ssize_t size = read(source, buffer.data(), buffer.size());
        if (size == 0)
            return {};
        if (size < 0 && errno == EINTR)
            continue;
        if (size < 0)
            return failedNow(WriteStep::ReadingBack);
        if (WriteResult result =
                writeAll(target, std::span(buffer).first(static_cast<size_t>(size)), isCancelled, system);
            !result)
            return result;
    }
}

/// Writes a regular file in place, and puts its old bytes back where that fails.
WriteResult writeRegular(int source, off_t size, OpenTarget& target, FileOperations& system)
{
    const int file = target.file.get();
    OldBytes old;
    const off_t end =
        target.endsWithTheNewBytes ? target.old.st_size : std::min(target.old.st_size, target.start + size);
    if (WriteResult result = old.keep(target, end); !result)
        return result;
    if (WriteResult result = makeRoom(target, size, system); !result)
        return result;
    // A regular file never makes a writer wait.
    WriteResult result = copy(
        source, file, [] { return false; }, system);
    if (result && target.endsWithTheNewBytes && system.ftruncate(file, size) != 0)
        result = failedNow(WriteStep::SettingLength);
    if (!result) {
        if (const std::error_code error = old.putBack(file, system))
            result.setRestoreFailure(error);
    }
    return result;
}

} // namespace

std::optional<int> descriptorNamedBy(const std::filesystem::path& path)
{
    // As many links as the system itself follows.
    constexpr int kMostLinks = 40;
    std::error_code error;
    const std::filesystem::path ours = std::filesystem::canonical("/proc/self/fd", error);
    if (error)
        return std::nullopt;
    std::filesystem::path step = path;
    for (int links = 0; links < kMostLinks; ++links) {
        const std::filesystem::path folder =
            std::filesystem::canonical(step.has_parent_path() ? step.parent_path() : ".", error);
        if (!error && folder == ours) {
            const std::string name = step.filename().string();
            int descriptor = -1;
            const auto [end, failure] = std::from_chars(name.data(), name.data() + name.size(), descriptor);
            if (failure != std::errc() || end != name.data() + name.size() || fcntl(descriptor, F_GETFD) < 0)
                return std::nullopt;
            return descriptor;
        }
        if (!std::filesystem::is_symlink(step, error))
            return std::nullopt;
        const std::filesystem::path target = std::filesystem::read_symlink(step, error);
        if (error)
            return std::nullopt;
        step = target.is_absolute() ? target : step.parent_path() / target;
    }
    return std::nullopt;
}

WriteResult writeInPlace(const std::filesystem::path& from, const InPlaceTarget& to,
                         const std::function<bool()>& isCancelled, FileOperations& system)
{
    const FileDescriptor source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat finished {};
    if (source.get() < 0 || fstat(source.get(), &finished) != 0)
        return failedNow(WriteStep::ReadingBack);
    OpenTarget target;
    if (WriteResult result = openTarget(to, isCancelled, target); !result)
        return result;
    WriteResult result = S_ISREG(target.old.st_mode) ? writeRegular(source.get(), finished.st_size, target, system)
                                                     : copy(source.get(), target.file.get(), isCancelled, system);
    if (const std::error_code error = target.file.close(); error && result)
        result = WriteResult::failed(WriteStep::Closing, error);
    return result;
}

WriteResult writeInPlace(const std::filesystem::path& from, const InPlaceTarget& to,
                         const std::function<bool()>& isCancelled)
{
    FileOperations system;
    return writeInPlace(from, to, isCancelled, system);
}

} // namespace Tollerwyn::Host
