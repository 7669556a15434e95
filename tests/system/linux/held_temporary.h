#pragma once

#include "tests/support/shell.h"

#include <filesystem>
#include <string>

namespace Tollerwyn::Test {

/// A shell condition: the process whose number is `process`, a word of the shell such as $host, holds a file without
/// a name in that folder, of more than `bytes` bytes, as the host's temporaries are where the system can make them so.
inline std::string holdsATemporaryIn(const std::filesystem::path& folder, const std::string& process = "$host",
                                     long bytes = -1)
{
    return "( for file in /proc/" + process + "/fd/*; do case \"$(readlink $file 2>/dev/null)\" in " +
           shellWord(folder.string() + "/#") + "*) [ $(stat -L -c %s $file 2>/dev/null || echo -1) -gt " +
           std::to_string(bytes) + " ] && exit 0;; esac; done; exit 1 )";
}

} // namespace Tollerwyn::Test
