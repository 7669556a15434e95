#pragma once

#include "host/write_result.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace Tollerwyn::Host {

/// Where a finished file goes without being replaced.
struct InPlaceTarget {
    /// A device, a pipe, or a file with other names: written from its start, and a regular file then ends where the
    /// new bytes do.
    std::filesystem::path path;
    /// Or, where not negative, a file that this process has open: written at that file's offset, as a program writes
    /// its standard output, whatever is behind it. What lies beyond the new bytes stays.
    int descriptor = -1;
};

/// The file that this process has open which the path names, as /dev/stdout, /dev/fd/N and /proc/self/fd/N do, also
/// through links; none for any other path.
std::optional<int> descriptorNamedBy(const std::filesystem::path& path);

/// Copies a finished file into a target, which is not replaced. A regular file keeps its old bytes aside and is given
/// room for the whole of the new ones before the first is written: where either cannot be had, it is left as it was,
/// and where a write fails later on, its old bytes and length are put back. A pipe that nobody reads yet, or whose
/// reader does not read, is waited for until `isCancelled` answers true, and then "cancelled" is thrown.
WriteResult writeInPlace(const std::filesystem::path& from, const InPlaceTarget& to,
                         const std::function<bool()>& isCancelled);

} // namespace Tollerwyn::Host
