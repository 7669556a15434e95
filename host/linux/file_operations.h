#pragma once

#include "host/in_place_writer.h"

#include <sys/statvfs.h>
#include <sys/types.h>

namespace Tollerwyn::Host {

/// The calls by which a file is written in place, as an object: each answers as the system call of its name does,
/// setting errno. A caller may give the writer a disk that fails as real ones do.
class FileOperations {
public:
    virtual ~FileOperations() = default;

    virtual ssize_t write(int file, const void* bytes, size_t size);
    virtual ssize_t pwrite(int file, const void* bytes, size_t size, off_t offset);
    virtual int fallocate(int file, int mode, off_t offset, off_t length);
    virtual int ftruncate(int file, off_t length);
    virtual int fstatvfs(int file, struct statvfs* disk);
};

/// As writeInPlace, with the target written through these calls.
WriteResult writeInPlace(const std::filesystem::path& from, const InPlaceTarget& to,
                         const std::function<bool()>& isCancelled, FileOperations& system);

} // namespace Tollerwyn::Host
