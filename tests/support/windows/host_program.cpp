#include "tests/support/host_program.h"

#include "tests/support/files.h"
#include "tests/support/windows/wine_rerun.h"

namespace Tollerwyn::Test {

std::string hostCommand()
{
    // What Wine has set for the running test would mislead the one that starts here.
    return "env -u WINELOADERNOEXEC -u WINESERVERSOCKET -u WINEPRELOADRESERVE " +
           shellWord(sourceDirectory() / "scripts/wine") + " " + shellWord(buildDirectory() / "bin/morvelt-host.exe");
}

CommandResult runHost(const std::string& arguments)
{
    return runPastWinesFaultAtTheEnd(hostCommand() + " " + arguments, wineRerunNotes());
}

} // namespace Tollerwyn::Test
