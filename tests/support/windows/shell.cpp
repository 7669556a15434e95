/*
 * Starts the Linux shell from a Windows process through Wine's Z: drive, without waiting for it.
 */
#include "tests/support/shell.h"

#include <windows.h>

#include <stdexcept>

namespace Tollerwyn::Test {

void Detail::startScript(const std::filesystem::path& script)
{
    // The quotes keep a path with spaces one argument; CreateProcessW needs a writable buffer.
    std::wstring commandLine = L"/bin/sh \"" + script.generic_wstring() + L"\"";
    STARTUPINFOW startup{.cb = sizeof startup};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        throw std::runtime_error("cannot run the shell");
}

} // namespace Tollerwyn::Test
