/*
 * Measures how much of a file that was cut short can still be read. It finds the first sample of a
 * track whose bytes lie beyond the end, and turns that into a number of frames or seconds. Both
 * rest on readableExtent, whose empty result means that no cut is reported, also for a track
 * without samples or time scale.
 */
#include "engine/source/codecs/mp4/readable_extent.h"

#include <algorithm>

namespace Tollerwyn::Video::Mp4 {

namespace {

// A sample that the tables do not describe counts as beyond the end.
bool isInFile(const Movie& movie, const SampleTable& samples, uint64_t index)
{
    const auto sample = samples.sample(index);
    return sample && movie.file->contains(sample->offset, sample->size);
}

std::optional<double> presentationTime(const SampleTable& samples, uint64_t index)
{
    const auto sample = samples.sample(index);
    if (!sample)
        return std::nullopt;
    return static_cast<double>(sample->decodeTime) + sample->compositionOffset;
}

// Tracks without an extent take no part, so `shortest` stays empty until a track proves to be cut.
template <class Tracks>
void takeShortest(const Movie& movie, const Tracks& tracks, std::optional<double>& shortest)
{
    for (const Track& track : tracks) {
        if (const auto extent = readableExtent(movie, track))
            shortest = std::min(shortest.value_or(extent->seconds), extent->seconds);
    }
}

} // namespace

/// A track's samples lie in the file in decode order, so the first one beyond its end is found by halves.
std::optional<ReadableExtent> readableExtent(const Movie& movie, const Track& track)
{
    const SampleTable* samples = track.samples ? &*track.samples : nullptr;
    if (!samples || samples->count() == 0 || track.timeScale == 0 || isInFile(movie, *samples, samples->count() - 1))
        return std::nullopt;
    // The two close in on the cut until they are neighbours. Of 10 samples with 6 the first
    // beyond, they go from 0 and 9 to 4 and 9, 4 and 6, then 5 and 6. If even sample 0 is beyond,
    // both are 0 and the loop does not run.
    uint64_t inside = 0;
    uint64_t beyond = samples->count() - 1;
    if (!isInFile(movie, *samples, 0))
        beyond = 0;
    while (beyond - inside > 1) {
        const uint64_t middle = inside + (beyond - inside) / 2;
        (isInFile(movie, *samples, middle) ? inside : beyond) = middle;
    }
    const auto first = samples->sample(beyond);
    return ReadableExtent{beyond, first ? static_cast<double>(first->decodeTime) / track.timeScale : 0.0};
}

std::optional<int64_t> readableFrames(const Movie& movie, const Track& track, const ShownSamples& shown)
{
    // Pictures are reordered over a few samples only, so the missing one that is shown first is near the cut.
    constexpr uint64_t kLongestReordering = 32;
    const auto extent = readableExtent(movie, track);
    if (!extent)
        return std::nullopt;
    const SampleTable& samples = *track.samples;
    // Say four pictures are decoded with the times 0, 3, 1, 2 and the file is cut after two. The
    // earliest missing time is 1, so the picture at 3 is not counted although its bytes are there.
    std::optional<double> firstMissing;
    for (uint64_t index = extent->samples;
         index < std::min<uint64_t>(samples.count(), extent->samples + kLongestReordering); ++index) {
        if (const auto time = presentationTime(samples, index))
            firstMissing = std::min(firstMissing.value_or(*time), *time);
    }
    const auto isFrame = [&](double time) {
        return time >= static_cast<double>(shown.shownFrom) && time < static_cast<double>(shown.shownUntil) &&
               (!firstMissing || time < *firstMissing);
    };
    int64_t frames = 0;
    for (uint64_t index = 0; index < extent->samples; ++index) {
        const auto time = presentationTime(samples, index);
        frames += time && isFrame(*time);
    }
    // The held frames show the first picture, which is there whenever any is.
    return frames > 0 ? frames + shown.heldFrames : 0;
}

std::optional<double> readableSeconds(const Movie& movie)
{
    std::optional<double> shortest;
    takeShortest(movie, movie.videoTracks, shortest);
    takeShortest(movie, movie.soundTracks, shortest);
    return shortest;
}

std::optional<double> readableSoundSeconds(const Movie& movie)
{
    std::optional<double> shortest;
    takeShortest(movie, movie.soundTracks, shortest);
    return shortest;
}

} // namespace Tollerwyn::Video::Mp4
