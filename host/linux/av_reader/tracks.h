#pragma once

#include "host/linux/av_reader/file_index.h"
#include "morvelt/iptr.h"
#include "morvelt/reader_plugin.h"

// A stream of an indexed file as the module sees it. One whose codec has no id in the module's terms is described all
// the same, so that it keeps its place among the tracks. A description is null if the factory refuses it.

namespace Tollerwyn::Host {

/// The four-character code that MP4 gives the codec, as libav keeps codes: the first character in the lowest byte. 0
/// if MP4 has none. It names a codec that the module does not know, so that a host can tell the user which.
inline uint32_t mp4CodeOf(AVCodecID codec, AVMediaType kind)
{
    const AVCodecTag* const tables[] = {
        kind == AVMEDIA_TYPE_VIDEO ? avformat_get_mov_video_tags() : avformat_get_mov_audio_tags(), nullptr};
    return av_codec_get_tag(tables, codec);
}

IPtr<Video::IVideoTrackParams> describeVideoTrack(Video::IPluginParameterFactory& factory, const IndexedStream& stream);
IPtr<Video::IHostVideoTrack> createVideoTrack(std::shared_ptr<const IndexedStream> stream);

/// The sound is placed against the file's first picture, `picture`, which may be null.
IPtr<Video::IAudioTrackParams> describeAudioTrack(Video::IPluginParameterFactory& factory, const IndexedStream& stream,
                                                  const IndexedStream* picture);
IPtr<Video::IHostAudioTrack> createAudioTrack(std::shared_ptr<const IndexedStream> stream);

} // namespace Tollerwyn::Host
