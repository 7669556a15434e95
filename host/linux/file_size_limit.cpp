/*
 * Checks a size against the process's soft file size limit.
 */
#include "host/file_size_limit.h"

#include <sys/resource.h>

namespace Tollerwyn::Host {

bool reachesTheFileSizeLimit(uintmax_t size)
{
    rlimit limit{};
    // A failed query answers false; a size equal to the limit, true.
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size >= limit.rlim_cur;
}

} // namespace Tollerwyn::Host
