#pragma once

#include <filesystem>
#include <system_error>

namespace Tollerwyn::Host {

/// Opens, for reading and writing, a new file of this process's in that folder that no name leads to, readable by its
/// owner alone; -1 with the reason if it cannot. Where the system cannot make a file without a name, the name that it
/// is made under goes at once.
int openUnnamedFile(const std::filesystem::path& folder, std::error_code& error);

/// Whether the system refused a file without a name because it cannot make one there, rather than for a reason that a
/// named file would meet too.
bool cannotBeUnnamed(int error);

} // namespace Tollerwyn::Host
