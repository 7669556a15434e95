#pragma once

#include "morvelt/uid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Tollerwyn::Platform {

/// A new random id.
std::optional<Uid> createUid();

/// UTF-8; empty if unknown.
std::string userName();
std::string computerName();

/// Compares with the running version of Windows. Linux stands in for 10.0.
bool isSystemVersionAtLeast(uint32_t major, uint32_t minor);

uint32_t processorCount();
/// One bit for each of the first 64 processors that the process may run on; 0 if unknown.
uint64_t processAffinityMask();

/// Shown by an attached debugger; on Linux it goes to the standard error.
void writeToDebugger(const char* text);

/// Whether the process is ending while the library is still loaded. Windows has then already killed every other
/// thread, with whatever locks they held, before the library's statics are destroyed. Never true on Linux, where the
/// statics go while the threads still run.
bool isProcessEnding();

} // namespace Tollerwyn::Platform
