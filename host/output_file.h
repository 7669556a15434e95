#pragma once

#include "host/graphics/bitmap.h"

#include <filesystem>
#include <string>

namespace Tollerwyn::Host {

std::filesystem::path pathFromUtf8(std::string_view text);
std::string toUtf8(const std::filesystem::path& path);

/// A file that appears, or replaces an earlier one, only when it is complete. Failures throw.
class OutputFile {
public:
    explicit OutputFile(std::filesystem::path path);
    /// Removes what was not committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Where to write: an empty file beside the final one, with the same extension.
    const std::filesystem::path& partialPath() const { return partial_; }
    void commit();
    /// For the writer to throw.
    std::runtime_error writeError() const;

private:
    std::filesystem::path path_;
    std::filesystem::path partial_;
};

void writePng(const Bitmap& picture, const std::filesystem::path& path);

} // namespace Tollerwyn::Host
