#pragma once

#include "core/source/common/media_attr.h"
#include "engine/source/codecs/mp4/movie.h"

namespace Tollerwyn::Video::Mp4 {

/// What a track's edit list shows of its media: the first edit that shows any, after the empty edits that delay it.
struct ShownEdit {
    double delay = 0;      ///< In units of the movie's time scale: the empty edits before it, added up.
    int64_t mediaTime = 0; ///< In units of the track's: where the shown part of the media begins.
    uint64_t duration = 0; ///< In units of the movie's time scale.
    bool isOnlyOne = true; ///< No later edit shows media; those that do are not read.

    /// An edit of no length is taken to reach to the end of the media, as some writers mean it; picture and sound
    /// read it alike.
    bool reachesToTheEnd() const { return duration == 0; }
};

/// None for a track whose edit list shows no media, or that has none.
std::optional<ShownEdit> firstShownEdit(const Track& track);

/// A length of the movie in units of the track's time scale. The movie's time scale must not be zero.
inline double inTrackUnits(const Movie& movie, const Track& track, double movieUnits)
{
    return movieUnits / movie.timeScale * track.timeScale;
}

/// The frames of a video track, as its edit list shows them.
struct ShownFrames {
    ShownSamples samples;
    int64_t frameCount = 0; ///< The held ones too.
};

/// Of a video track at that frame rate: the samples that its edit list shows, and the frames that hold the first of
/// them for the empty edits before. None where that is every sample from the start, and where the list is read as if it
/// were not there: with more than one edit that shows media, and with times that make no sense.
std::optional<ShownFrames> shownFrames(const Movie& movie, const Track& track, double frameRate);

} // namespace Tollerwyn::Video::Mp4
