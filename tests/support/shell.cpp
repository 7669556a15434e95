#include "tests/support/shell.h"

#include "tests/support/files.h"
#include "tests/support/wait.h"

#include <fstream>
#include <stdexcept>

namespace Tollerwyn::Test {

CommandResult runShell(const std::string& command)
{
    // Wine can start a Linux program but neither wait for it nor read its pipes, so everything goes through files.
    const TemporaryDirectory folder;
    std::ofstream(folder / "script", std::ios::binary)
        << "cd " << shellWord(folder.path()) << "\n(" << command << "\n) </dev/null >output 2>errors\n"
        << "echo $? >code && mv code done\n";
    Detail::startScript(folder / "script");
    if (!waitUntil([&] { return std::filesystem::exists(folder / "done"); }, std::chrono::minutes(5)))
        throw std::runtime_error("did not end: " + command);
    return {std::stoi(readText(folder / "done")), readText(folder / "output"), readText(folder / "errors")};
}

std::string outputOf(const std::string& command)
{
    CommandResult result = runShell(command);
    if (result.exitCode != 0)
        throw std::runtime_error(command + "\n" + result.errors);
    return std::move(result.output);
}

std::string shellWord(const std::filesystem::path& path)
{
    std::u8string text = path.generic_u8string();
    // Wine shows the Linux tree as a drive.
    text.erase(0, path.root_name().native().size());
    std::string word = "'";
    for (const char8_t c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, static_cast<char>(c));
    return word + "'";
}

} // namespace Tollerwyn::Test
