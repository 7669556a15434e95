/*
 * Answers questions about the process, its user and its machine through libc and kernel calls,
 * keeping no state between calls; a query that fails gives an empty value, zero or a fallback.
 */
#include "platform/system.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <pwd.h>
#include <sched.h>
#include <sys/random.h>
#include <unistd.h>

namespace Tollerwyn::Platform {

std::optional<Uid> createUid()
{
    Uid id;
    if (getrandom(id.bytes, sizeof id.bytes, 0) != std::ssize(id.bytes))
        return std::nullopt;
    // Version 4, variant 1.
    id.bytes[7] = static_cast<uint8_t>((id.bytes[7] & 0x0F) | 0x40);
    // Keeps the low six bits and sets the top two to binary 10, so 0xFF becomes 0xBF.
    id.bytes[8] = static_cast<uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

std::string userName()
{
    char texts[4096];
    passwd entry{};
    passwd* found = nullptr;
    getpwuid_r(geteuid(), &entry, texts, sizeof texts, &found);
    return found ? found->pw_name : "";
}

std::string computerName()
{
    char name[256] = {};
    // The last byte is held back and stays zero, because gethostname need not terminate a name
    // that it cuts.
    return gethostname(name, sizeof name - 1) == 0 ? name : "";
}

bool isSystemVersionAtLeast(uint32_t major, uint32_t minor)
{
    return std::pair(10u, 0u) >= std::pair(major, minor);
}

uint32_t processorCount()
{
    // sysconf answers -1 on failure, which becomes 1 here.
    return static_cast<uint32_t>(std::max(sysconf(_SC_NPROCESSORS_ONLN), 1L));
}

uint64_t processAffinityMask()
{
    cpu_set_t processors;
    if (sched_getaffinity(getpid(), sizeof processors, &processors) != 0)
        return 0;
    uint64_t mask = 0;
    for (unsigned i = 0; i < 64; ++i)
        mask |= CPU_ISSET(i, &processors) ? uint64_t{1} << i : 0;
    return mask;
}

void writeToDebugger(const char* text)
{
    std::fputs(text, stderr);
}

bool isProcessEnding()
{
    return false;
}

} // namespace Tollerwyn::Platform
