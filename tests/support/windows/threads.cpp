/*
 * Counts this process's threads in a snapshot of the system's.
 */
#include "tests/support/threads.h"

#include <windows.h>

#include <tlhelp32.h>

namespace Tollerwyn::Test {

int countThreads()
{
    // A thread snapshot ignores the process ID and covers all processes, so the loop compares
    // owners.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 thread{.dwSize = sizeof thread};
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread))
        count += thread.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

} // namespace Tollerwyn::Test
