#pragma once

#include "engine/source/codecs/mp4/movie.h"
#include "engine/source/frameworks/media_reader.h"

namespace Tollerwyn::Video {

/// A reader of one of the movie's AAC or PCM tracks; null for any other. Each read delivers the rest of a chunk.
///
/// It shares the movie, so it may outlive the Mp4Reader that made it. One thread uses it at a time.
IPtr<IAudioPacketStream> createMp4AudioTrackReader(std::shared_ptr<const Mp4::Movie> movie,
                                                   const Mp4::SoundTrack& track);

} // namespace Tollerwyn::Video
