/*
 * Prints one line that describes the time code count of the video's frame rate, flushed at once.
 */
#include "host/commands/commands.h"
#include "host/console.h"
#include "host/player.h"

#include <cstdio>

namespace Tollerwyn::Host {

void sayWhichTimeCode(const VideoStream& video, std::FILE* to)
{
    std::fprintf(to, "Time code: %s\n", timeCodeCountAt(video.frameRate).description().c_str());
    flush(to);
}

} // namespace Tollerwyn::Host
