#pragma once

#include "core/source/common/media_info.h"
#include "engine/source/codecs/mp4/movie.h"

namespace Tollerwyn::Video::Mp4 {

/// The texts by which hosts know this reader; the quotes are part of the version.
inline constexpr ComponentInfo kComponentInfo{"Tollerwyn", "Bento4 SDK", "\"1.6.0.0\""};

// Both answer null for a track that is damaged or has an unknown codec.
IPtr<IMediaAttributes> buildVideoFormat(const Movie& movie, const VideoTrack& track);
IPtr<IMediaAttributes> buildSoundFormat(const Movie& movie, const SoundTrack& track);

/// Whether the samples of a PCM track hold as many frames as their sizes say. A table that gives every sample the
/// size 1 is of the older convention, whatever the entry. Older entries count packets, unless the sizes say that a
/// sample holds more than one frame.
inline bool isSizedByTable(const SampleTable& samples, const PcmLayout& pcm)
{
    const uint32_t size = samples.commonSize(); // 0 where each sample has its own.
    if (pcm.isSizedByTable)
        return size != 1 || pcm.bytesPerFrame == 1;
    return size != 1 && (size == 0 || size > pcm.bytesPerFrame);
}

/// The frames of a PCM track; a frame cut short at the end does not count.
inline uint64_t pcmFrameCount(const SampleTable& samples, const PcmLayout& pcm)
{
    if (!isSizedByTable(samples, pcm))
        return uint64_t{samples.count()} * pcm.framesPerPacket;
    return pcm.bytesPerFrame == 0 ? 0 : samples.bytesBefore(samples.count()) / pcm.bytesPerFrame;
}

} // namespace Tollerwyn::Video::Mp4
