#include "tests/support/windows/wine_rerun.h"

#include "tests/support/files.h"

#include <fstream>
#include <random>

namespace Tollerwyn::Test {

namespace {

// What the shell reports for a process that a segmentation fault killed.
constexpr int kKilledBySegmentationFault = 128 + 11;

/// A new entry of its own in the folder: test programs run side by side.
void leaveNote(const std::filesystem::path& notes, const std::string& text)
{
    std::filesystem::create_directories(notes);
    std::random_device random;
    std::filesystem::path entry;
    do
        entry = notes / std::to_string(random());
    while (!std::filesystem::create_directory(entry));
    std::ofstream(entry / "note", std::ios::binary) << text << '\n';
}

} // namespace

CommandResult runPastWinesFaultAtTheEnd(const std::string& command, const std::filesystem::path& notes)
{
    // Now and then, once in tens of thousands of starts, a Wine process dies as it ends, of a fault in Wine's own code
    // while a thread ends. A fault of the program never ends so under Wine: Wine reports it and starts its debugger.
    CommandResult first = runShell(command);
    if (first.exitCode != kKilledBySegmentationFault)
        return first;
    CommandResult second = runShell(command);
    const bool wasComplete = first.output == second.output;
    leaveNote(notes, (wasComplete ? "ran again, as Wine died at the end: " : "Wine died before the end: ") + command);
    if (wasComplete)
        return second;
    first.errors += "Wine died of a segmentation fault before the program had printed all that a second run prints:\n" +
                    second.output;
    return first;
}

std::filesystem::path wineRerunNotes()
{
    return buildDirectory() / "wine-reruns";
}

} // namespace Tollerwyn::Test
