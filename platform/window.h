#pragma once

// Windows and their messages: the system's on Windows, records without pixels on Linux.
#ifdef _WIN32
#include <windows.h>
#else
#include "platform/linux/standins/window_api.h"
#endif
