#include "host/commands/commands.h"
#include "host/player.h"

#include <cstdio>

namespace Tollerwyn::Host {

void sayWhichTimeCode(const VideoStream& video, std::FILE* to)
{
    std::fprintf(to, "Time code: %s\n", timeCodeCountAt(video.frameRate).description().c_str());
    std::fflush(to);
}

} // namespace Tollerwyn::Host
