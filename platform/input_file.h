#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Tollerwyn::Platform {

/// A file that is open for reading. It has no position, so any number of threads may read it at once.
class InputFile {
public:
    /// Null unless the path names a regular file that can be read. Others may still write, rename and delete it.
    static std::unique_ptr<InputFile> open(const std::u16string& path);

    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// The length when the file was opened.
    uint64_t size() const { return size_; }
    bool contains(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }

    /// Fills all of `bytes`, or answers false.
    bool read(uint64_t offset, std::span<uint8_t> bytes) const
    {
        if (!contains(offset, bytes.size()))
            return false;
        while (!bytes.empty()) {
            const size_t count = readSome(offset, bytes);
            if (count == 0)
                return false;
            offset += count;
            bytes = bytes.subspan(count);
        }
        return true;
    }

private:
    explicit InputFile(intptr_t handle) : handle_(handle) {}

    /// Answers 0 at the end and on failure.
    size_t readSome(uint64_t offset, std::span<uint8_t> bytes) const;

    intptr_t handle_;
    uint64_t size_ = 0;
};

} // namespace Tollerwyn::Platform
