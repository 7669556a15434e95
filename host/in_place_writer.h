#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace Tollerwyn::Host {

/// Copies a finished file into a device, a pipe, or a file with other names, none of which may be replaced. A regular
/// file is first given room for the whole of the new bytes: where there is none, it keeps its own. A pipe that nobody
/// reads yet, or whose reader does not read, is waited for until `isCancelled` answers true, and then "cancelled" is
/// thrown. Answers why it failed, or an empty text.
std::string writeInPlace(const std::filesystem::path& from, const std::filesystem::path& to,
                         const std::function<bool()>& isCancelled);

} // namespace Tollerwyn::Host
