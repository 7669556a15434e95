#include "platform/input_file.h"

#include <algorithm>
#include <windows.h>

namespace Tollerwyn::Platform {

std::unique_ptr<InputFile> InputFile::open(const std::u16string& path)
{
    // Overlapped, because Windows lets only one thread at a time read a synchronous handle.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    std::unique_ptr<InputFile> file(new InputFile(reinterpret_cast<intptr_t>(handle)));
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size))
        return nullptr;
    file->size_ = static_cast<uint64_t>(size.QuadPart);
    return file;
}

InputFile::~InputFile()
{
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

size_t InputFile::readSome(uint64_t offset, std::span<uint8_t> bytes) const
{
    constexpr size_t kLargestRead = size_t{1} << 30;
    const auto handle = reinterpret_cast<HANDLE>(handle_);
    OVERLAPPED request{};
    request.Offset = static_cast<DWORD>(offset);
    request.OffsetHigh = static_cast<DWORD>(offset >> 32);
    request.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!request.hEvent)
        return 0;
    const auto wanted = static_cast<DWORD>(std::min(bytes.size(), kLargestRead));
    const bool started =
        ReadFile(handle, bytes.data(), wanted, nullptr, &request) || GetLastError() == ERROR_IO_PENDING;
    DWORD count = 0;
    const bool done = started && GetOverlappedResult(handle, &request, &count, TRUE);
    CloseHandle(request.hEvent);
    return done ? count : 0;
}

} // namespace Tollerwyn::Platform
