#include "host/temporary_files.h"

#include "host/file_rights.h"

#include <memory>
#include <string>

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

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle open(const std::filesystem::path& path, DWORD access, DWORD disposition)
{
    const HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

bool keepsStreams(HANDLE file)
{
    DWORD flags = 0;
    return GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
           (flags & FILE_NAMED_STREAMS) != 0;
}

/// Whether what is open as the mark is a stream of that file. A disk that keeps no streams, or says it does when it
/// does not, may take the mark's name for a file of its own beside the temporary, which its removal leaves, and which
/// a user's file may have beside it too.
bool isStreamOf(HANDLE mark, HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION ofMark{}, ofFile{};
    return GetFileInformationByHandle(mark, &ofMark) && GetFileInformationByHandle(file, &ofFile) &&
           ofMark.dwVolumeSerialNumber == ofFile.dwVolumeSerialNumber &&
           ofMark.nFileIndexHigh == ofFile.nFileIndexHigh && ofMark.nFileIndexLow == ofFile.nFileIndexLow;
}

/// Removes what the handle is open on.
void removeOpen(HANDLE handle)
{
    FILE_DISPOSITION_INFO disposition{.DeleteFile = TRUE};
    SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

void mark(const std::filesystem::path& file)
{
    const Handle whole = open(file, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    if (!whole || !keepsStreams(whole.get()))
        return;
    const Handle stream = open(markOf(file), GENERIC_WRITE | DELETE, CREATE_NEW);
    if (!stream)
        return;
    if (!isStreamOf(stream.get(), whole.get())) {
        removeOpen(stream.get());
        return;
    }
    const std::string name = file.filename().string();
    DWORD written = 0;
    WriteFile(stream.get(), name.data(), static_cast<DWORD>(name.size()), &written, nullptr);
}

void unmark(const std::filesystem::path& file)
{
    const Handle whole = open(file, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    const Handle stream = open(markOf(file), DELETE | FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    if (whole && stream && isStreamOf(stream.get(), whole.get()))
        removeOpen(stream.get());
}

bool carriesTheMark(const std::filesystem::path& file)
{
    const Handle whole = open(file, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    const Handle stream = open(markOf(file), GENERIC_READ, OPEN_EXISTING);
    if (!whole || !stream || !isStreamOf(stream.get(), whole.get()))
        return false;
    const std::string name = file.filename().string();
    // One byte more than the name, so that a longer value does not pass for it.
    std::string value(name.size() + 1, '\0');
    DWORD read = 0;
    if (!ReadFile(stream.get(), value.data(), static_cast<DWORD>(value.size()), &read, nullptr))
        return false;
    value.resize(read);
    return value == name;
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
