#pragma once

#include "tests/support/shell.h"

namespace Tollerwyn::Test {

/// Runs the command; if Wine died of a segmentation fault, runs it once more. The second run stands for the first only
/// when the first had printed all that the second prints: Wine then died as the program ended, after its work. Else
/// the first run's result is answered, and its errors say why. Each second run leaves a note in `notes`, a folder of
/// one entry for each, so that a whole test run can count them.
CommandResult runPastWinesFaultAtTheEnd(const std::string& command, const std::filesystem::path& notes);

/// The folder of those notes for the host program, in the build folder; the test script counts what is there.
std::filesystem::path wineRerunNotes();

} // namespace Tollerwyn::Test
