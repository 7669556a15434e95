/*
 * Turns a stretch in seconds into whole frames and works out when the last of them stops showing.
 */
#include "host/commands/commands.h"

#include <algorithm>
#include <cmath>

namespace Tollerwyn::Host {

FrameRange framesOf(const VideoStream& video, const RangeOptions& range)
{
    const double to = std::min(range.to.value_or(video.duration()), video.duration());
    // The two minus signs make the end round up: at 25 frames/s, a `to` of 1.01 gives 26, which
    // keeps frame 25.
    const FrameRange frames{video.frameAt(std::min(range.from, to)), -video.frameAt(-to), to};
    if (!(range.from < to) || frames.count() <= 0)
        throw std::runtime_error("has no frames in that range");
    return frames;
}

double endTimeOf(const VideoStream& video, FrameRange range)
{
    const double atTheRate = video.timeOf(range.count());
    const double stated =
        video.statedDuration / static_cast<double>(video.frameCount) * static_cast<double>(range.count());
    // A frame count of zero makes `stated` infinite or NaN; the rate alone then decides.
    const double end =
        video.timeOf(range.first) + (std::isfinite(stated) && stated > 0 ? std::min(atTheRate, stated) : atTheRate);
    return std::min(end, range.until);
}

} // namespace Tollerwyn::Host
