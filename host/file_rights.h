#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace Tollerwyn::Host {

/// Why this process may not open a file that exists for writing, as the system says it; empty if it may.
std::string whyNotWritable(const std::filesystem::path& path);

/// Whether a file that is there may be replaced by another that this process makes in its folder. In a folder with
/// the sticky bit, such as the temporary folder of all users, only the file's owner or the folder's may do so.
bool mayBeReplaced(const std::filesystem::path& path);

/// Makes a new, empty file, failing if anything is there already, even a dangling link. A private one can be read by
/// its owner alone; any other has the rights that the process gives new files.
std::error_code createNewFile(const std::filesystem::path& path, bool isPrivate);

/// Gives `copy` the rights of `original`, which it is to replace: its mode, and its owner and group where the
/// process may set them. What the process may not set is left as it was made.
void copyRights(const std::filesystem::path& original, const std::filesystem::path& copy);

/// The system's reason, as the end of a message: "permission denied", "not a folder", "no space left on device".
std::string reasonOf(const std::error_code& error);
/// The reason that the system gave in errno for what has just failed, such as a stream's write; empty if it gave none.
/// Set errno to 0 before the attempt, so that an earlier failure is not taken for its reason.
std::string reasonOfErrno();

} // namespace Tollerwyn::Host
