#pragma once

#include "engine/source/codecs/mp4/movie.h"

#include <optional>

namespace Tollerwyn::Video::Mp4 {

/// Of a file that was cut short, the seconds of the movie whose samples it still holds in every track: the decode
/// time of the first sample that lies beyond its end. None for a file that holds all of them.
std::optional<double> readableSeconds(const Movie& movie);

} // namespace Tollerwyn::Video::Mp4
