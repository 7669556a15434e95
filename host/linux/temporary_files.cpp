#include "host/temporary_files.h"

#include <cerrno>
#include <climits>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Tollerwyn::Host {

TemporaryHold::TemporaryHold(const std::filesystem::path& file)
    : handle_(open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC))
{
    // A shared lock, which the lock of a run that would remove the file cannot get.
    if (handle_ >= 0 && flock(static_cast<int>(handle_), LOCK_SH | LOCK_NB) != 0)
        close(static_cast<int>(std::exchange(handle_, kNone)));
}

TemporaryHold::~TemporaryHold()
{
    if (handle_ != kNone)
        close(static_cast<int>(handle_));
}

TemporaryHold& TemporaryHold::operator=(TemporaryHold&& other) noexcept
{
    if (this != &other) {
        if (handle_ != kNone)
            close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
}

int64_t thisProcess()
{
    return getpid();
}

bool writerHasEnded(const std::filesystem::path& file, int64_t process)
{
    // A number that no process can have has no process.
    if (process > 0 && process <= INT_MAX && (kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH))
        return false;
    const int held = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (held < 0)
        return false;
    const bool isFree = flock(held, LOCK_EX | LOCK_NB) == 0;
    close(held);
    return isFree;
}

} // namespace Tollerwyn::Host
