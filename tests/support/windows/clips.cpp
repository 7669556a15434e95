#include "tests/support/clips.h"

#include <windows.h>

namespace Tollerwyn::Test {

NumberedClip seekableClip()
{
    return {.name = "numbered.mov", .codec = "-c:v mjpeg -pix_fmt yuvj420p -q:v 6"};
}

bool cardStillsAreReliable()
{
    // Wine's own loader exports its version; Windows has no such call.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
}

} // namespace Tollerwyn::Test
