#include "platform/codec_log.h"

#include "platform/linux/standins/media_foundation/libav_log.h"

namespace Tollerwyn::Platform {

void routeCodecLog(CodecLogWriter writer)
{
    StandIn::setLibavLogWriter(writer);
}

} // namespace Tollerwyn::Platform
