#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace Tollerwyn::Host {

/// The name of a file that this process writes before it takes its place: ".morvelt-<process>-<number><extension>".
/// The process in the name lets a later run tell the files of a process that was killed from those still written.
std::string temporaryName(std::string_view extension);

/// The process that a temporary's name names; nothing if it is not such a name.
std::optional<int64_t> writerOf(const std::string& name);

/// Removes, once in a run, the temporaries in that folder that this program made, for processes that no longer run
/// and whose files nobody holds. A name alone never decides: a file is taken for this program's temporary only by a
/// mark that the program gives its temporaries while they wait, and takes away before they get their final name, so
/// that no output and no user's file carries it. Those of a process that runs, whatever it is, stay.
void removeAbandonedTemporaries(const std::filesystem::path& folder);

/// Whether a temporary can be made without a name.
enum class TemporaryNaming {
    /// The writer opens it by any path: where the system can, it has no name until it is put in place.
    MayBeUnnamed,
    /// The writer chooses what to write by the ending of its name.
    Named,
};

/// A file that this process fills before it takes its place, or that goes. One without a name leaves nothing behind a
/// process that is killed. A named one carries the mark of this program's temporaries, and a later run removes it
/// once its process has gone; while it lives it counts as being written, also for a process that cannot see this
/// one, as in another container or on another machine that shares the folder.
class TemporaryFile {
public:
    TemporaryFile() = default;
    /// Removes it, unless it was put in place.
    // NOLINTNEXTLINE(performance-trivially-destructible): only the Windows build's is trivial.
    ~TemporaryFile();
    TemporaryFile(TemporaryFile&& other) noexcept { swap(other); }
    TemporaryFile& operator=(TemporaryFile&& other) noexcept
    {
        swap(other);
        return *this;
    }

    /// Makes it in that folder, with that ending if it has a name. A private one can be read by its owner alone; any
    /// other has the rights that the process gives new files. Answers why it cannot be made.
    std::error_code make(const std::filesystem::path& folder, std::string_view extension, bool isPrivate,
                         TemporaryNaming naming);
    bool isMade() const { return !path_.empty(); }
    /// A path by which this process may open it, for as long as it lives.
    const std::filesystem::path& path() const { return path_; }
    /// Gives it the name `target`, in its folder, in place of any file of that name; it is then no longer temporary.
    std::error_code putInPlace(const std::filesystem::path& target);

private:
    void swap(TemporaryFile& other) noexcept
    {
        std::swap(path_, other.path_);
        std::swap(name_, other.name_);
        std::swap(extension_, other.extension_);
        std::swap(handle_, other.handle_);
    }

    static constexpr intptr_t kNone = -1;
    std::filesystem::path path_;
    /// Its name, while it has one.
    std::filesystem::path name_;
    std::string extension_;
    /// Where the system has it: the open file, which holds it against removal by others.
    intptr_t handle_ = kNone;
};

/// This process's number.
int64_t thisProcess();

/// Whether the file is a temporary of this program's that its process left: it carries the mark, the process that
/// wrote it has ended, and nobody holds the file. A process of that number that runs, even one of another user, or a
/// file that cannot be looked at, counts as not ended.
bool isAbandoned(const std::filesystem::path& file, int64_t process);

} // namespace Tollerwyn::Host
