#include "engine/source/codecs/mp4/edit_list.h"

#include <algorithm>
#include <cmath>

namespace Tollerwyn::Video::Mp4 {

std::optional<ShownEdit> firstShownEdit(const Track& track)
{
    const auto isEmpty = [](const Edit& edit) { return edit.mediaTime < 0; };
    const auto first = std::ranges::find_if_not(track.edits, isEmpty);
    if (first == track.edits.end())
        return std::nullopt;
    ShownEdit shown{.mediaTime = first->mediaTime, .duration = first->duration};
    // In a double, as a damaged list may add up to more than 64 bits hold.
    for (auto edit = track.edits.begin(); edit != first; ++edit)
        shown.delay += static_cast<double>(edit->duration);
    shown.isOnlyOne = std::all_of(first + 1, track.edits.end(), isEmpty);
    return shown;
}

namespace {

/// The number of samples whose presentation times lie in the span, up to the first that the table cannot describe.
int64_t countShown(const SampleTable& samples, int64_t from, int64_t until)
{
    int64_t shown = 0;
    for (uint32_t index = 0; index < samples.count(); ++index) {
        const auto sample = samples.sample(index);
        if (!sample)
            break;
        const auto time = static_cast<int64_t>(sample->decodeTime + sample->compositionOffset);
        shown += time >= from && time < until;
    }
    return shown;
}

} // namespace

std::optional<ShownFrames> shownFrames(const Movie& movie, const Track& track, double frameRate)
{
    const std::optional<ShownEdit> edit = firstShownEdit(track);
    // A delay longer than the whole track is damage.
    if (!edit || !edit->isOnlyOne || movie.timeScale == 0 || !track.samples || !(frameRate > 0) ||
        edit->delay > static_cast<double>(track.duration))
        return std::nullopt;

    const double length = edit->reachesToTheEnd() ? INFINITY : std::ceil(inTrackUnits(movie, track, edit->duration));
    const int64_t from = edit->mediaTime;
    const int64_t until =
        length < static_cast<double>(INT64_MAX - from) ? from + static_cast<int64_t>(length) : INT64_MAX;
    const int64_t shown = countShown(*track.samples, from, until);
    const double held = std::round(edit->delay / movie.timeScale * frameRate);
    if (shown == 0 || held + static_cast<double>(shown) > INT32_MAX)
        return std::nullopt;
    if (shown == track.samples->count() && held == 0)
        return std::nullopt;
    const auto heldFrames = static_cast<int64_t>(held);
    return ShownFrames{{track.samples->count(), from, until, heldFrames}, heldFrames + shown};
}

} // namespace Tollerwyn::Video::Mp4
