/*
 * Flattens layers of clips into one ascending list of visible stretches, then answers which frame
 * is shown at a time and until when. Construction walks the topmost layer and descends into the
 * layers below for the gaps it leaves. A lookup finds the stretch, turns the time into a frame
 * number of its media, and maps that frame's bounds back onto the timeline.
 */
#include "engine/source/playback/playlist_timeline.h"

#include "engine/source/playback/time_snapping.h"

#include <algorithm>
#include <cfloat>

namespace Tollerwyn::Video {
namespace {

/// Cuts come this much early, so that one which is meant to lie on a frame boundary is not missed by that frame.
constexpr double kCutTolerance = 0.001;

} // namespace

int32_t PlaylistMediaFormat::frameAt(double mediaTime) const
{
    const double frames = snapUp(mediaTime * frameRate);
    // NaN and huge negative values fail the comparison too and give INT32_MAX, as casting them
    // would be undefined.
    return std::abs(frames) < INT32_MAX ? static_cast<int32_t>(frames) : INT32_MAX;
}

PlaylistTimeline::PlaylistTimeline(Layers layers)
{
    fill(layers, -DBL_MAX, DBL_MAX);
}

void PlaylistTimeline::fill(Layers layers, double from, double to)
{
    if (layers.empty())
        return;
    double covered = from;
    for (const PlaylistEntry& entry : *layers.front()) {
        if (entry.start >= to)
            break;
        if (entry.end <= from)
            continue;
        // The layers below fill the gap before the entry itself is appended, which keeps entries_
        // ascending: 2 to 4 s above 0 to 10 s gives 0 to 2, 2 to 4 and 4 to 10.
        if (entry.start > covered)
            fill(layers.subspan(1), covered, entry.start);
        const double start = std::max(entry.start, from);
        covered = std::min(entry.end, to);
        entries_.push_back({start, covered, entry.toMediaTime(start), entry.format});
    }
    if (covered < to)
        fill(layers.subspan(1), covered, to);
}

PlaylistLookupResult PlaylistTimeline::lookup(double time) const
{
    const PlaylistEntry* entry = findEntry(time);
    if (!entry || !(entry->format->frameRate > 0))
        return {.validUntil = nextStart(time)};

    const PlaylistMediaFormat& format = *entry->format;
    const int32_t frame = format.frameAt(entry->toMediaTime(time));
    const double frameStart = entry->toTimelineTime(format.timeOf(frame));
    // Widened before adding, as frame may be INT32_MAX.
    const double frameEnd = entry->toTimelineTime(format.timeOf(int64_t{frame} + 1));
    if ((frameStart - kCutTolerance <= time && time < frameEnd - kCutTolerance) || entry->end >= frameEnd)
        return {frame, frameStart, frameEnd, format.stream};
    return {.frameStart = frameStart, .validUntil = findEntry(frameEnd) ? frameEnd : nextStart(frameEnd)};
}

const PlaylistEntry* PlaylistTimeline::findEntry(double time) const
{
    // With a cut at 2 s, a time of 1.9995 s already belongs to the later entry.
    const auto later = std::ranges::find_if(
        entries_, [time](const PlaylistEntry& entry) { return entry.start - kCutTolerance > time; });
    return later != entries_.begin() && time + kCutTolerance < later[-1].end ? &later[-1] : nullptr;
}

double PlaylistTimeline::nextStart(double time) const
{
    const auto next = std::ranges::find_if(entries_, [time](const PlaylistEntry& entry) { return entry.start > time; });
    return next == entries_.end() ? 0.0 : next->start;
}

} // namespace Tollerwyn::Video
