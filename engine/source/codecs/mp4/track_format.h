#pragma once

#include "core/source/common/media_info.h"
#include "engine/source/codecs/mp4/movie.h"

namespace Tollerwyn::Video::Mp4 {

/// The texts by which hosts know this reader; the quotes are part of the version.
inline constexpr ComponentInfo kComponentInfo{"Tollerwyn", "Bento4 SDK", "\"1.6.0.0\""};

// Both answer null for a track that is damaged or has an unknown codec.
IPtr<IMediaAttributes> buildVideoFormat(const Movie& movie, const VideoTrack& track);
IPtr<IMediaAttributes> buildSoundFormat(const Movie& movie, const SoundTrack& track);

} // namespace Tollerwyn::Video::Mp4
