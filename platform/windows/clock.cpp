#include "platform/clock.h"

#include <windows.h>

#include <mmsystem.h>

namespace Tollerwyn::Platform {

int64_t performanceCounter()
{
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

int64_t performanceFrequency()
{
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

uint32_t millisecondTimer()
{
    return timeGetTime();
}

std::optional<uint64_t> preciseInterruptTime()
{
    static const auto read = reinterpret_cast<void(WINAPI*)(ULONGLONG*)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"KernelBase"), "QueryUnbiasedInterruptTimePrecise")));
    if (!read)
        return std::nullopt;
    ULONGLONG time = 0;
    read(&time);
    return time;
}

FineTimerResolution::FineTimerResolution()
{
    timeBeginPeriod(1);
}

FineTimerResolution::~FineTimerResolution()
{
    timeEndPeriod(1);
}

} // namespace Tollerwyn::Platform
