/*
 * Runs a script with /bin/sh, waits for that shell to end, and throws on any status but 0.
 */
#include "tests/support/shell.h"

#include <cstdlib>
#include <stdexcept>

namespace Tollerwyn::Test {

void Detail::startScript(const std::filesystem::path& script)
{
    if (std::system(("/bin/sh " + shellWord(script)).c_str()) != 0)
        throw std::runtime_error("cannot run the shell");
}

} // namespace Tollerwyn::Test
