#include "tests/support/host_program.h"

#include "tests/support/files.h"

#include <iostream>

namespace Tollerwyn::Test {

namespace {

// What the shell reports for a process that a segmentation fault killed.
constexpr int kKilledBySegmentationFault = 128 + 11;

} // namespace

std::string hostCommand()
{
    // What Wine has set for the running test would mislead the one that starts here.
    return "env -u WINELOADERNOEXEC -u WINESERVERSOCKET -u WINEPRELOADRESERVE " +
           shellWord(sourceDirectory() / "scripts/wine") + " " + shellWord(buildDirectory() / "bin/morvelt-host.exe");
}

CommandResult runHost(const std::string& arguments)
{
    const std::string command = hostCommand() + " " + arguments;
    CommandResult result = runShell(command);
    // Now and then, once in tens of thousands of starts, a Wine process dies as it ends, of a fault in Wine's own code
    // while a thread ends, after the program has done all its work. A fault of the program never ends so under Wine:
    // Wine reports it and starts its debugger. Such a run says nothing of the host, so it is run once more, and the
    // test's log says so.
    if (result.exitCode == kKilledBySegmentationFault) {
        std::cerr << "Wine itself died of a segmentation fault; running again: " << command << '\n';
        result = runShell(command);
    }
    return result;
}

} // namespace Tollerwyn::Test
