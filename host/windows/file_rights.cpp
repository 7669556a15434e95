#include "host/file_rights.h"

#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace Tollerwyn::Host {

std::string whyNotWritable(const std::filesystem::path& path)
{
    // Windows keeps its rights in lists that only an attempt reads; a read-only file says so in its attributes.
    std::error_code error;
    const std::filesystem::perms rights = std::filesystem::status(path, error).permissions();
    if (!error && (rights & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
        return reasonOf(std::make_error_code(std::errc::permission_denied));
    return {};
}

// A file that may be written may be replaced.
bool mayBeReplaced(const std::filesystem::path&)
{
    return true;
}

std::error_code createNewFile(const std::filesystem::path& path, bool)
{
    const int file = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (file < 0)
        return {errno, std::generic_category()};
    _close(file);
    return {};
}

// A new file takes the rights of its folder, as the file that it replaces did.
void copyRights(const std::filesystem::path&, const std::filesystem::path&) {}

} // namespace Tollerwyn::Host
