#include "host/temporary_files.h"

#include "host/linux/unnamed_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Tollerwyn::Host {

namespace {

/// The mark of a temporary that waits under a name: an attribute whose value is that name. A user's file does not
/// carry it, an output never does, since it goes before the file takes its final name, and a copy made under another
/// name does not match it. Where the file system keeps no such attributes, a temporary is unmarked, and stays
/// behind a killed process rather than risk another's file.
constexpr const char* kMark = "user.morvelt.temporary";

void mark(int file, const std::filesystem::path& name)
{
    const std::string value = name.filename().string();
    [[maybe_unused]] const int ignored = fsetxattr(file, kMark, value.data(), value.size(), 0);
}

void unmark(int file)
{
    [[maybe_unused]] const int ignored = fremovexattr(file, kMark);
}

bool carriesTheMark(int file, const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    std::string value(name.size() + 1, '\0');
    const ssize_t size = fgetxattr(file, kMark, value.data(), value.size());
    return size == static_cast<ssize_t>(name.size()) && value.compare(0, name.size(), name) == 0;
}

constexpr mode_t kPrivate = S_IRUSR | S_IWUSR;
constexpr mode_t kUsual = kPrivate | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

/// Makes a new file of a temporary's name in the folder, marked, and held.
int makeNamed(const std::filesystem::path& folder, std::string_view extension, mode_t mode, std::filesystem::path& name)
{
    // Another command may have taken a name.
    constexpr int kTries = 8;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        name = folder / temporaryName(extension);
        const int file = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (file >= 0) {
            mark(file, name);
            // A shared lock, which the lock of a run that would remove the file cannot get.
            flock(file, LOCK_SH | LOCK_NB);
            return file;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

TemporaryFile::~TemporaryFile()
{
    if (!name_.empty())
        unlink(name_.c_str());
    if (handle_ != kNone)
        close(static_cast<int>(handle_));
}

std::error_code TemporaryFile::make(const std::filesystem::path& folder, std::string_view extension, bool isPrivate,
                                    TemporaryNaming naming)
{
    const std::filesystem::path place = folder.empty() ? "." : folder;
    const mode_t mode = isPrivate ? kPrivate : kUsual;
    extension_ = extension;
    if (naming == TemporaryNaming::MayBeUnnamed) {
        const int file = open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (file < 0 && !cannotBeUnnamed(errno))
            return {errno, std::generic_category()};
        if (file >= 0) {
            // Writers open it by the link to what this process holds, where the system has those links.
            const std::filesystem::path link = "/proc/self/fd/" + std::to_string(file);
            if (access(link.c_str(), W_OK) == 0) {
                flock(file, LOCK_SH | LOCK_NB);
                handle_ = file;
                path_ = link;
                return {};
            }
            close(file);
        }
    }
    // What killed commands left there goes first.
    removeAbandonedTemporaries(place);
    std::filesystem::path name;
    const int file = makeNamed(place, extension, mode, name);
    if (file < 0)
        return {errno, std::generic_category()};
    handle_ = file;
    path_ = name_ = name;
    return {};
}

std::error_code TemporaryFile::putInPlace(const std::filesystem::path& target)
{
    const int file = static_cast<int>(handle_);
    std::error_code error;
    if (name_.empty()) {
        // A name that is free is given at once; one that is taken is replaced by way of a marked name beside it.
        if (linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return {};
        if (errno != EEXIST)
            return {errno, std::generic_category()};
        const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
        removeAbandonedTemporaries(folder);
        constexpr int kTries = 8;
        for (int attempt = 0; attempt < kTries && name_.empty(); ++attempt) {
            const std::filesystem::path name = folder / temporaryName(extension_);
            mark(file, name);
            if (linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                name_ = name;
            else if (errno != EEXIST)
                error = {errno, std::generic_category()};
            if (error)
                break;
        }
        if (name_.empty())
            return error ? error : std::make_error_code(std::errc::file_exists);
    }
    // The mark goes before the final name comes: a process killed in between leaves an unmarked file, never an output
    // that a later run would take for a temporary.
    unmark(file);
    if (rename(name_.c_str(), target.c_str()) != 0)
        return {errno, std::generic_category()};
    name_.clear();
    return {};
}

int64_t thisProcess()
{
    return getpid();
}

bool isAbandoned(const std::filesystem::path& file, int64_t process)
{
    // A number that no process can have has no process.
    if (process > 0 && process <= INT_MAX && (kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH))
        return false;
    const int held = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (held < 0)
        return false;
    struct stat status {};
    const bool isFree = fstat(held, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
                        carriesTheMark(held, file) && flock(held, LOCK_EX | LOCK_NB) == 0;
    close(held);
    return isFree;
}

} // namespace Tollerwyn::Host
