#include "engine/source/codecs/mp4/readable_extent.h"

#include <algorithm>

namespace Tollerwyn::Video::Mp4 {

namespace {

bool isInFile(const Movie& movie, const SampleTable& samples, uint64_t index)
{
    const auto sample = samples.sample(index);
    return sample && movie.file->contains(sample->offset, sample->size);
}

/// A track's samples lie in the file in decode order, so the first one beyond its end is found by halves.
std::optional<double> readableSeconds(const Movie& movie, const Track& track)
{
    const SampleTable* samples = track.samples ? &*track.samples : nullptr;
    if (!samples || samples->count() == 0 || track.timeScale == 0 || isInFile(movie, *samples, samples->count() - 1))
        return std::nullopt;
    uint64_t inside = 0;
    uint64_t beyond = samples->count() - 1;
    if (!isInFile(movie, *samples, 0))
        beyond = 0;
    while (beyond - inside > 1) {
        const uint64_t middle = inside + (beyond - inside) / 2;
        (isInFile(movie, *samples, middle) ? inside : beyond) = middle;
    }
    const auto first = samples->sample(beyond);
    return first ? static_cast<double>(first->decodeTime) / track.timeScale : 0.0;
}

} // namespace

std::optional<double> readableSeconds(const Movie& movie)
{
    std::optional<double> shortest;
    const auto take = [&](const Track& track) {
        if (const auto seconds = readableSeconds(movie, track))
            shortest = std::min(shortest.value_or(*seconds), *seconds);
    };
    std::ranges::for_each(movie.videoTracks, take);
    std::ranges::for_each(movie.soundTracks, take);
    return shortest;
}

} // namespace Tollerwyn::Video::Mp4
