/*
 * Keeps a POSIX descriptor as the handle and reads with pread, which leaves the descriptor's
 * position alone, so concurrent reads do not disturb each other.
 */
#include "platform/input_file.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace Tollerwyn::Platform {

std::unique_ptr<InputFile> InputFile::open(const std::u16string& path)
{
    std::filesystem::path nativePath;
    try {
        nativePath = path;
    } catch (const std::filesystem::filesystem_error&) {
        return nullptr; // A lone surrogate names no file here.
    }
    // Without O_NONBLOCK, opening a pipe would wait for its writer.
    const int descriptor = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return nullptr;
    // The object owns the descriptor from here on, so the early return below closes it.
    std::unique_ptr<InputFile> file(new InputFile(descriptor));
    struct stat status {};
    // Examines the descriptor and not the path, so a rename in between cannot swap the file.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    file->size_ = static_cast<uint64_t>(status.st_size);
    return file;
}

InputFile::~InputFile()
{
    close(static_cast<int>(handle_));
}

size_t InputFile::readSome(uint64_t offset, std::span<uint8_t> bytes) const
{
    ssize_t count = 0;
    // A signal can interrupt the call before any byte arrives; only that failure is tried again.
    do {
        count = pread(static_cast<int>(handle_), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    } while (count < 0 && errno == EINTR);
    return count < 0 ? 0 : static_cast<size_t>(count);
}

} // namespace Tollerwyn::Platform
