#include "host/commands/commands.h"

#include <algorithm>
#include <cmath>

namespace Tollerwyn::Host {

FrameRange framesOf(const VideoStream& video, const RangeOptions& range)
{
    const double to = std::min(range.to.value_or(video.duration()), video.duration());
    const FrameRange frames{video.frameAt(std::min(range.from, to)), -video.frameAt(-to)};
    if (!(range.from < to) || frames.count() <= 0)
        throw std::runtime_error("has no frames in that range");
    return frames;
}

} // namespace Tollerwyn::Host
