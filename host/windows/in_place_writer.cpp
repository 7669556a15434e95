#include "host/in_place_writer.h"

#include "host/file_rights.h"

#include <cerrno>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace Tollerwyn::Host {

namespace {

std::string reasonOf(int error)
{
    return Host::reasonOf(std::error_code(error, std::generic_category()));
}

/// Closes the file when it goes.
class FileDescriptor {
public:
    FileDescriptor(const std::filesystem::path& path, int flags)
    {
        if (_wsopen_s(&fd_, path.c_str(), flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0)
            fd_ = -1;
    }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            _close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    /// Answers the system's error, or 0.
    int close()
    {
        const int result = _close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};

} // namespace

// Windows has no pipes in its folders, and its devices open at once.
std::string writeInPlace(const std::filesystem::path& from, const std::filesystem::path& to,
                         const std::function<bool()>&)
{
    FileDescriptor source(from, _O_RDONLY);
    struct _stat64 finished {};
    if (source.get() < 0 || _fstat64(source.get(), &finished) != 0)
        return "the finished file cannot be read back: " + reasonOf(errno);
    FileDescriptor target(to, _O_WRONLY);
    struct _stat64 old {};
    if (target.get() < 0 || _fstat64(target.get(), &old) != 0)
        return reasonOf(errno);
    // A file on a disk is first made long enough for the new bytes, which takes the room for them or fails.
    const bool isFile = (old.st_mode & _S_IFMT) == _S_IFREG;
    if (isFile && finished.st_size > old.st_size) {
        if (const errno_t error = _chsize_s(target.get(), finished.st_size); error != 0) {
            _chsize_s(target.get(), old.st_size);
            return reasonOf(error);
        }
    }
    std::vector<char> buffer(size_t{1} << 16);
    for (;;) {
        const int size = _read(source.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
        if (size < 0)
            return "the finished file cannot be read back: " + reasonOf(errno);
        if (size == 0)
            break;
        for (int done = 0; done < size;) {
            const int written = _write(target.get(), buffer.data() + done, static_cast<unsigned>(size - done));
            if (written < 0)
                return reasonOf(errno);
            done += written;
        }
    }
    // A longer file that was there loses its end.
    if (const errno_t error = isFile ? _chsize_s(target.get(), finished.st_size) : 0; error != 0)
        return reasonOf(error);
    if (const int error = target.close(); error != 0)
        return reasonOf(error);
    return {};
}

} // namespace Tollerwyn::Host
