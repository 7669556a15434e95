#include "platform/codec_log.h"

namespace Tollerwyn::Platform {

void routeCodecLog(CodecLogWriter) {}

} // namespace Tollerwyn::Platform
