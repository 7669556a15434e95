#include "platform/system.h"

#include <atomic>
#include <bit>
#include <iterator>

#include <windows.h>

#include <objbase.h>

namespace Tollerwyn::Platform {

namespace {

std::string readName(BOOL(WINAPI* read)(wchar_t*, DWORD*))
{
    wchar_t name[256] = {};
    DWORD size = std::size(name);
    char utf8[3 * std::size(name)] = {};
    if (!read(name, &size) || !WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, nullptr, nullptr))
        return {};
    return utf8;
}

} // namespace

std::optional<Uid> createUid()
{
    GUID guid;
    if (FAILED(CoCreateGuid(&guid)))
        return std::nullopt;
    return std::bit_cast<Uid>(guid);
}

std::string userName()
{
    return readName(GetUserNameW);
}

std::string computerName()
{
    return readName(GetComputerNameW);
}

bool isSystemVersionAtLeast(uint32_t major, uint32_t minor)
{
    OSVERSIONINFOEXW version{.dwOSVersionInfoSize = sizeof version, .dwMajorVersion = major, .dwMinorVersion = minor};
    ULONGLONG conditions = 0;
    for (const DWORD field : {VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR})
        conditions = VerSetConditionMask(conditions, field, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, conditions);
}

uint32_t processorCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

uint64_t processAffinityMask()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    return GetProcessAffinityMask(GetCurrentProcess(), &process, &system) ? process : 0;
}

void writeToDebugger(const char* text)
{
    OutputDebugStringA(text);
}

bool isProcessEnding()
{
    // The loader's own answer. It is not in the toolchain's headers, but every version of Windows has it.
    using ShutdownInProgress = BOOLEAN(WINAPI*)();
    // Asked above all while the process ends, from the statics' destructors, after the other threads were killed. A
    // function's own static would be guarded by the runtime's one lock for them, which a killed thread may hold: so an
    // atomic, looked up again by any thread that finds it empty.
    static constinit std::atomic<ShutdownInProgress> inProgress = nullptr;
    ShutdownInProgress function = inProgress.load(std::memory_order_acquire);
    if (!function) {
        function = reinterpret_cast<ShutdownInProgress>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
        inProgress.store(function, std::memory_order_release);
    }
    return function && function();
}

} // namespace Tollerwyn::Platform
