#include "tests/support/host_program.h"

#include "tests/support/files.h"

namespace Tollerwyn::Test {

std::string hostCommand()
{
    return shellWord(buildDirectory() / "bin/morvelt-host");
}

} // namespace Tollerwyn::Test
