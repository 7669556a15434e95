#pragma once

#include "host/graphics/bitmap.h"
#include "host/temporary_files.h"
#include "host/write_result.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace Tollerwyn::Host {

/// Texts are UTF-8, but for a name of a system whose names are bytes: such a name goes through as it is.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string toUtf8(const std::filesystem::path& path);

/// What the user asked for cannot be done as asked.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// From now on no output may be that file, under whatever name or link.
void keepUntouched(const std::filesystem::path& input);
/// Throws a UsageError if the path names a file that is kept untouched.
void checkNotAnInput(const std::filesystem::path& path);

/// A file that appears, or replaces an earlier one, only when it is complete. Failures throw.
///
/// What the user may not write is refused before any work, with the system's reason. A link is followed: its target
/// is written, and the link stays. A file that is replaced keeps its rights, and its owner and group where the process
/// may set them. A device, a pipe, a file with other names, a file in a folder that the user may not write, or one
/// that a sticky folder keeps from being replaced by this user cannot be replaced, so it is written in place at the
/// commit: the writer fills a hidden file in the temporary folder, whose bytes then go through once the file has room
/// for all of them, and a file without that room keeps its own. A socket is refused.
///
/// A name of a file that this process has open, such as /dev/stdout or /dev/fd/3, is written through that file at its
/// offset, as a program writes its standard output, whatever is behind it: a regular file keeps what it held and what
/// others write around it.
class OutputFile {
public:
    /// Throws a UsageError if it is an input. A device, a pipe or the standard output often has a name without an
    /// ending, which the writer may need for its format: it then writes as for `usualExtension`, such as ".mp4". The
    /// name of what is behind the standard output never decides. `naming` says whether the writer needs the partial
    /// file to have a name that ends as the output's.
    explicit OutputFile(std::filesystem::path path, std::string_view usualExtension = {},
                        TemporaryNaming naming = TemporaryNaming::MayBeUnnamed);
    /// Removes what was not committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Where to write: an empty file beside the final one, or in the temporary folder. Where the writer needs a name,
    /// it has the extension of the output's.
    const std::filesystem::path& partialPath() const { return partial_.path(); }
    /// Puts the file in its place. A wait for a pipe's reader ends when the command is cancelled.
    void commit();
    /// For the writer to throw; `reason` is added if there is one.
    WriteError writeError(const std::string& reason = {}) const;
    WriteError writeError(const std::error_code& error) const;
    WriteError writeError(const WriteResult& result) const;

private:
    std::filesystem::path path_;
    /// Where the bytes end up: the path with its links followed.
    std::filesystem::path target_;
    TemporaryFile partial_;
    /// The file that this process has open which the path names, or -1.
    int descriptor_ = -1;
    /// The target is there already, and is replaced or written through.
    bool isThere_ = false;
    /// The target is written through rather than replaced.
    bool isInPlace_ = false;
    /// The target is a device or a pipe, or the standard output, whose name may have no ending.
    bool isStream_ = false;
};

/// The ending that decides what kind of file the path is to hold: its own, or that of the file that its links lead
/// to; none for a name of a file that this process has open, such as /dev/stdout, whatever is behind it.
std::filesystem::path endingOf(const std::filesystem::path& path);
/// Whether the path names a file that this process has open, as /dev/stdout and /dev/fd/N do.
bool namesAnOpenFile(const std::filesystem::path& path);

/// Whether two paths name one file, or would once they are written.
bool isSameFile(const std::filesystem::path& first, const std::filesystem::path& second);

/// The file that a path names once its links are followed; the path itself if it is no link. Throws for a loop.
std::filesystem::path followLinks(const std::filesystem::path& path);

void writePng(const Bitmap& picture, OutputFile& file);
void writePng(const Bitmap& picture, const std::filesystem::path& path);
/// The same, in the picture's own memory, which it leaves in no useful state.
void writePng(Bitmap&& picture, const std::filesystem::path& path);

} // namespace Tollerwyn::Host
