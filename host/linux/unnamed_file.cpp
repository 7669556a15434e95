#include "host/linux/unnamed_file.h"

#include "host/temporary_files.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tollerwyn::Host {

bool cannotBeUnnamed(int error)
{
    // A kernel without the flag takes it for a folder to open; a file system without it says that it cannot.
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

int openUnnamedFile(const std::filesystem::path& folder, std::error_code& error)
{
    constexpr mode_t kPrivate = S_IRUSR | S_IWUSR;
    int file = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kPrivate);
    if (file < 0 && cannotBeUnnamed(errno)) {
        // Another process may have taken a name.
        constexpr int kTries = 8;
        for (int attempt = 0; attempt < kTries && file < 0; ++attempt) {
            const std::filesystem::path name = folder / temporaryName("");
            file = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivate);
            if (file >= 0)
                unlink(name.c_str());
            else if (errno != EEXIST)
                break;
        }
    }
    error = file < 0 ? std::error_code(errno, std::generic_category()) : std::error_code();
    return file;
}

} // namespace Tollerwyn::Host
