#include "host/in_place_writer.h"

#include "host/temporary_files.h"

#include <cerrno>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace Tollerwyn::Host {

namespace {

WriteResult failedNow(WriteStep step)
{
    return WriteResult::failed(step, {errno, std::generic_category()});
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

std::optional<int> descriptorNamedBy(const std::filesystem::path&)
{
    // Windows has no names for the files that a process holds.
    return std::nullopt;
}

namespace {

/// Copies what is left of one file into another, from where each is.
WriteResult copyRest(int source, int target, WriteStep reading, WriteStep writing)
{
    std::vector<char> buffer(size_t{1} << 16);
    for (;;) {
        const int size = _read(source, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (size < 0)
            return failedNow(reading);
        if (size == 0)
            return {};
        for (int done = 0; done < size;) {
            const int written = _write(target, buffer.data() + done, static_cast<unsigned>(size - done));
            if (written < 0)
                return failedNow(writing);
            done += written;
        }
    }
}

/// Sets the old bytes of a file aside in a temporary of their own.
WriteResult keepOldBytes(const std::filesystem::path& path, TemporaryFile& kept)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (!error)
        error = kept.make(folder, "", true, TemporaryNaming::Named);
    if (error)
        return WriteResult::failed(WriteStep::KeepingOldBytes, error);
    FileDescriptor reader(path, _O_RDONLY);
    FileDescriptor copy(kept.path(), _O_WRONLY);
    if (reader.get() < 0 || copy.get() < 0)
        return failedNow(WriteStep::KeepingOldBytes);
    if (WriteResult result = copyRest(reader.get(), copy.get(), WriteStep::KeepingOldBytes, WriteStep::KeepingOldBytes);
        !result)
        return result;
    if (const int closing = copy.close(); closing != 0)
        return WriteResult::failed(WriteStep::KeepingOldBytes, {closing, std::generic_category()});
    return {};
}

/// Writes the kept bytes back from the start, and gives the file its old length.
std::error_code putBack(int file, const TemporaryFile& kept, int64_t length)
{
    if (_lseeki64(file, 0, SEEK_SET) < 0)
        return {errno, std::generic_category()};
    if (kept.isMade()) {
        FileDescriptor copy(kept.path(), _O_RDONLY);
        if (copy.get() < 0)
            return {errno, std::generic_category()};
        if (const WriteResult result = copyRest(copy.get(), file, WriteStep::ReadingBack, WriteStep::Writing); !result)
            return result.error();
    }
    if (const errno_t error = _chsize_s(file, length); error != 0)
        return {error, std::generic_category()};
    return {};
}

} // namespace

// Windows has no pipes in its folders, and its devices open at once.
WriteResult writeInPlace(const std::filesystem::path& from, const InPlaceTarget& to, const std::function<bool()>&)
{
    FileDescriptor source(from, _O_RDONLY);
    struct _stat64 finished {};
    if (source.get() < 0 || _fstat64(source.get(), &finished) != 0)
        return failedNow(WriteStep::ReadingBack);
    FileDescriptor target(to.path, _O_WRONLY);
    struct _stat64 old {};
    if (target.get() < 0 || _fstat64(target.get(), &old) != 0)
        return failedNow(WriteStep::Opening);
    const bool isFile = (old.st_mode & _S_IFMT) == _S_IFREG;
    // The old bytes wait aside until the new are whole.
    TemporaryFile kept;
    if (isFile && old.st_size > 0) {
        if (WriteResult result = keepOldBytes(to.path, kept); !result)
            return result;
    }
    // A file on a disk is first made long enough for the new bytes, which takes the room for them or fails.
    if (isFile && finished.st_size > old.st_size) {
        if (const errno_t error = _chsize_s(target.get(), finished.st_size); error != 0) {
            _chsize_s(target.get(), old.st_size);
            return WriteResult::failed(WriteStep::MakingRoom, {error, std::generic_category()});
        }
    }
    WriteResult result = copyRest(source.get(), target.get(), WriteStep::ReadingBack, WriteStep::Writing);
    // A longer file that was there loses its end.
    if (const errno_t error = result && isFile ? _chsize_s(target.get(), finished.st_size) : 0; error != 0)
        result = WriteResult::failed(WriteStep::SettingLength, {error, std::generic_category()});
    if (!result && isFile) {
        if (const std::error_code error = putBack(target.get(), kept, old.st_size))
            result.setRestoreFailure(error);
    }
    if (const int error = target.close(); error != 0 && result)
        return WriteResult::failed(WriteStep::Closing, {error, std::generic_category()});
    return result;
}

} // namespace Tollerwyn::Host
