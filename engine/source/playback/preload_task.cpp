/*
 * Fixes the frame times of a request when the task is made, so that later moves of the transport
 * do not shift them, and tells whether a time falls within them.
 */
#include "engine/source/playback/preload_task.h"

#include "engine/source/playback/time_snapping.h"

#include <algorithm>

namespace Tollerwyn::Video {

PreloadTask::PreloadTask(const SampleRequest& request, IFrameProvider& clock)
    : interruptible(request.interruptible), noWait(request.noWait)
{
    const FrameRef reference = request.reference();
    serial = reference.serial;
    ofPlay = reference.running;
    const double current = std::floor((snapUp(reference.secondPosition) + kSnapStep) / request.frameDuration);
    const auto mapped = [&](double time) { return reference.running ? clock.at(time).position : time; };
    for (uint32_t i = request.includeCurrent ? 0 : 1; i <= request.count; ++i) {
        const double start = (current + i) * request.frameDuration;
        // Multiplied from the frame number, not summed up, so that one frame ends exactly where
        // the next starts: with current 10 and 0.04 s, i = 1 gives 0.44 to 0.48 s.
        const double end = (current + i + 1) * request.frameDuration;
        frames.push_back({mapped(start), start, mapped(end), end});
    }
}

bool PreloadTask::covers(double time) const
{
    return !control.isStopped() &&
           std::ranges::any_of(frames, [time](const FrameTiming& frame) { return frame.holds(time); });
}

} // namespace Tollerwyn::Video
