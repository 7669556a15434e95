#pragma once

// What encoding and writing a file need of Media Foundation, beyond "platform/media_foundation.h".
#include "platform/media_foundation.h"

#ifdef _WIN32
#include <icodecapi.h>
#include <mfreadwrite.h>
#else
#include "platform/linux/standins/media_foundation/writer_api.h"
#endif
