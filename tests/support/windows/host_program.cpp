#include "tests/support/host_program.h"

#include "tests/support/files.h"

namespace Tollerwyn::Test {

std::string hostCommand()
{
    // What Wine has set for the running test would mislead the one that starts here.
    return "env -u WINELOADERNOEXEC -u WINESERVERSOCKET -u WINEPRELOADRESERVE " +
           shellWord(sourceDirectory() / "scripts/wine") + " " + shellWord(buildDirectory() / "bin/morvelt-host.exe");
}

} // namespace Tollerwyn::Test
