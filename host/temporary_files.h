#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Tollerwyn::Host {

/// The name of a file that this process writes before it takes its place: ".morvelt-<process>-<number><extension>".
/// The process in the name lets a later run tell the files of a process that was killed from those still written.
std::string temporaryName(std::string_view extension);

/// The process that a temporary's name names; nothing if it is not such a name.
std::optional<int64_t> writerOf(const std::string& name);

/// Removes, once in a run, the temporaries in that folder of processes that no longer run and whose files nobody
/// holds. Those of a process that runs, whatever it is, stay.
void removeAbandonedTemporaries(const std::filesystem::path& folder);

/// While it lives, the file counts as being written by this process, also for a process that cannot see this one, as
/// in another container or on another machine that shares the folder.
class TemporaryHold {
public:
    TemporaryHold() = default;
    explicit TemporaryHold(const std::filesystem::path& file);
    // NOLINTNEXTLINE(performance-trivially-destructible): only the Windows build's is trivial.
    ~TemporaryHold();
    TemporaryHold(TemporaryHold&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}
    TemporaryHold& operator=(TemporaryHold&& other) noexcept;

private:
    static constexpr intptr_t kNone = -1;
    intptr_t handle_ = kNone;
};

/// This process's number.
int64_t thisProcess();

/// Whether the process that wrote the file has ended and nobody holds the file: a process of that number that runs,
/// even one of another user, or a file that cannot be looked at, counts as not ended.
bool writerHasEnded(const std::filesystem::path& file, int64_t process);

} // namespace Tollerwyn::Host
