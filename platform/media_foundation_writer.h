#pragma once

// What encoding and writing a file need of Media Foundation, beyond "platform/media_foundation.h".
#include "platform/media_foundation.h"

#ifdef _WIN32
#include <mfreadwrite.h>
#include <strmif.h>
#else
#include "platform/linux/standins/media_foundation/writer_api.h"
#endif

// The toolchain declares the interface without its id.
MORVELT_COM_ID(ICodecAPI, "901DB4C7-31CE-41A2-85DC-8FA0BF41B8DA");
