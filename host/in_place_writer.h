#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace Tollerwyn::Host {

/// Copies a finished file into a device or a pipe, which cannot be replaced. A pipe that nobody reads yet is waited
/// for until `isCancelled` answers true, and then "cancelled" is thrown. Answers why it failed, or an empty text.
std::string writeInPlace(const std::filesystem::path& from, const std::filesystem::path& to,
                         const std::function<bool()>& isCancelled);

} // namespace Tollerwyn::Host
