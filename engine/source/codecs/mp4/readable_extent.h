#pragma once

#include "core/source/common/media_attr.h"
#include "engine/source/codecs/mp4/movie.h"

#include <optional>

namespace Tollerwyn::Video::Mp4 {

/// How much of a track a file that was cut short still holds.
struct ReadableExtent {
    uint64_t samples = 0; ///< Those that lie before the first sample beyond the end, in decode order.
    double seconds = 0;   ///< The decode time of that first sample.
};

/// None for a track whose samples all lie in the file.
std::optional<ReadableExtent> readableExtent(const Movie& movie, const Track& track);

/// Of a video track that was cut short, how many of the frames that `shown` names it still holds from the first on, in
/// the order they are shown. None for a whole track.
std::optional<int64_t> readableFrames(const Movie& movie, const Track& track, const ShownSamples& shown);

/// Of a file that was cut short, the seconds of the movie whose samples it still holds in every track. None for a file
/// that holds all of them.
std::optional<double> readableSeconds(const Movie& movie);

/// The same, of its sound tracks alone.
std::optional<double> readableSoundSeconds(const Movie& movie);

} // namespace Tollerwyn::Video::Mp4
