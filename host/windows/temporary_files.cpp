#include "host/temporary_files.h"

#include "host/file_rights.h"

#include <fstream>
#include <iterator>

#include <windows.h>

namespace Tollerwyn::Host {

namespace {

/// The mark of a temporary that waits under a name: a stream of its own beside the file's bytes that holds that name,
/// which a user's file does not carry, and which goes before the file takes its final name. Where the disk keeps no
/// such streams, a temporary is unmarked, and stays behind a killed process rather than risk another's file.
std::filesystem::path markOf(const std::filesystem::path& file)
{
    return file.native() + L":morvelt.temporary";
}

void mark(const std::filesystem::path& file)
{
    std::ofstream(markOf(file), std::ios::binary) << file.filename().string();
}

void unmark(const std::filesystem::path& file)
{
    DeleteFileW(markOf(file).c_str());
}

bool carriesTheMark(const std::filesystem::path& file)
{
    std::ifstream stream(markOf(file), std::ios::binary);
    const std::string value{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    return stream.is_open() && value == file.filename().string();
}

bool writerHasEnded(int64_t process)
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

} // namespace

// A file that a process has open cannot be removed here, so no hold is needed, and every temporary has a name.
TemporaryFile::~TemporaryFile()
{
    std::error_code ignored;
    if (!name_.empty())
        std::filesystem::remove(name_, ignored);
}

std::error_code TemporaryFile::make(const std::filesystem::path& folder, std::string_view extension, bool isPrivate,
                                    TemporaryNaming)
{
    const std::filesystem::path place = folder.empty() ? "." : folder;
    extension_ = extension;
    // What killed commands left there goes first.
    removeAbandonedTemporaries(place);
    // Another command may have taken a name.
    constexpr int kTries = 8;
    std::error_code error;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const std::filesystem::path name = place / temporaryName(extension);
        error = createNewFile(name, isPrivate);
        if (!error) {
            mark(name);
            path_ = name_ = name;
            return {};
        }
        if (error != std::errc::file_exists)
            break;
    }
    return error;
}

std::error_code TemporaryFile::putInPlace(const std::filesystem::path& target)
{
    unmark(name_);
    std::error_code error;
    std::filesystem::rename(name_, target, error);
    if (!error)
        name_.clear();
    return error;
}

int64_t thisProcess()
{
    return GetCurrentProcessId();
}

bool isAbandoned(const std::filesystem::path& file, int64_t process)
{
    return writerHasEnded(process) && carriesTheMark(file);
}

} // namespace Tollerwyn::Host
