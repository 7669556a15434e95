#include "host/file_rights.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tollerwyn::Host {

std::string whyNotWritable(const std::filesystem::path& path)
{
    // The effective ids decide, as they do for open(): root may write a read-only file, but not on a read-only disk.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0)
        return {};
    return reasonOf({errno, std::generic_category()});
}

bool mayBeReplaced(const std::filesystem::path& path)
{
    struct stat file {};
    struct stat folder {};
    const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
    if (stat(path.c_str(), &file) != 0 || stat(parent.c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0)
        return true;
    // Root passes over the sticky bit, as over other rights.
    const uid_t user = geteuid();
    return user == 0 || user == file.st_uid || user == folder.st_uid;
}

std::error_code createNewFile(const std::filesystem::path& path, bool isPrivate)
{
    constexpr mode_t kPrivate = S_IRUSR | S_IWUSR;
    constexpr mode_t kUsual = kPrivate | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    const int file =
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, isPrivate ? kPrivate : kUsual);
    if (file < 0)
        return {errno, std::generic_category()};
    close(file);
    return {};
}

void copyRights(const std::filesystem::path& original, const std::filesystem::path& copy)
{
    struct stat rights {};
    if (stat(original.c_str(), &rights) != 0)
        return;
    // Setting the group alone is allowed where setting the owner is not, for a group the user is in.
    const bool isOwnerKept = chown(copy.c_str(), rights.st_uid, rights.st_gid) == 0;
    const bool isGroupKept = isOwnerKept || chown(copy.c_str(), static_cast<uid_t>(-1), rights.st_gid) == 0;
    // A program that runs as its owner or group does so only for the owner and group that it had.
    mode_t mode = rights.st_mode & 07777;
    if (!isOwnerKept)
        mode &= ~static_cast<mode_t>(S_ISUID);
    if (!isGroupKept)
        mode &= ~static_cast<mode_t>(S_ISGID);
    chmod(copy.c_str(), mode);
}

} // namespace Tollerwyn::Host
