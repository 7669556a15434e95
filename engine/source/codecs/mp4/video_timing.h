#pragma once

#include "core/source/common/frame_rate.h"
#include "engine/source/codecs/mp4/movie.h"

namespace Tollerwyn::Video::Mp4 {

/// How fast the frames of a video track come and how long it lasts, so that the two agree with its count of samples.
struct VideoTiming {
    FrameRate rate;
    double duration = 0; ///< In seconds.
    /// The samples' times make no sense, so neither does an edit list, which counts in them.
    bool isDamaged = false;
};

/// Whether frames could come at that rate: rates far beyond film's and video's come from damaged times.
bool isPlausibleRate(double rate);

/// The rate comes from the decode times, or from the presentation times where those bunch the samples; where a
/// timing box is damaged, from what the others say. None for a track without samples or time scales.
std::optional<VideoTiming> videoTiming(const Movie& movie, const Track& track);

} // namespace Tollerwyn::Video::Mp4
