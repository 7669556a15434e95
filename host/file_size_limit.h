#pragma once

#include <cstdint>

namespace Tollerwyn::Host {

/// Whether a file of this many bytes has reached the most that this process may write to one file: a limit that a
/// user may set for the programs that a shell starts, where a write past it fails as for a file too large.
bool reachesTheFileSizeLimit(uintmax_t size);

} // namespace Tollerwyn::Host
