#include "host/file_size_limit.h"

namespace Tollerwyn::Host {

// Nothing limits the size of the files that a process writes here, but the file system.
bool reachesTheFileSizeLimit(uintmax_t)
{
    return false;
}

} // namespace Tollerwyn::Host
