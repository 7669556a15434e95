/*
 * Counts this process's threads, the caller included, by their entries in /proc/self/task.
 */
#include "tests/support/threads.h"

#include <filesystem>

namespace Tollerwyn::Test {

int countThreads()
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

} // namespace Tollerwyn::Test
