#pragma once

#include <filesystem>
#include <string>

namespace Tollerwyn::Test {

/// What a finished command left behind.
struct CommandResult {
    int exitCode = 0;
    std::string output;
    std::string errors;
};

/// Runs a command in the Linux shell, also when the test itself runs under Wine.
CommandResult runShell(const std::string& command);

/// The output of a command that must succeed; throws its error text otherwise.
std::string outputOf(const std::string& command);

/// The path as one word of a shell command.
std::string shellWord(const std::filesystem::path& path);

namespace Detail {
/// Starts `/bin/sh script`. It may return before the script has ended.
void startScript(const std::filesystem::path& script);
} // namespace Detail

} // namespace Tollerwyn::Test
