#include "host/temporary_files.h"

#include <windows.h>

namespace Tollerwyn::Host {

// A file that a process has open cannot be removed here, so a hold has nothing to add.
TemporaryHold::TemporaryHold(const std::filesystem::path&) {}

TemporaryHold::~TemporaryHold() = default;

TemporaryHold& TemporaryHold::operator=(TemporaryHold&& other) noexcept
{
    handle_ = std::exchange(other.handle_, kNone);
    return *this;
}

int64_t thisProcess()
{
    return GetCurrentProcessId();
}

bool writerHasEnded(const std::filesystem::path&, int64_t process)
{
    if (process <= 0 || process > MAXDWORD)
        return true;
    const HANDLE running = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
    if (!running)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool hasEnded = GetExitCodeProcess(running, &code) && code != STILL_ACTIVE;
    CloseHandle(running);
    return hasEnded;
}

} // namespace Tollerwyn::Host
