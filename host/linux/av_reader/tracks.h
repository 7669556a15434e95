#pragma once

#include "host/linux/av_reader/file_index.h"
#include "morvelt/iptr.h"
#include "morvelt/reader_plugin.h"

// A stream of an indexed file as the module sees it. One whose codec has no id in the module's terms is described all
// the same, so that it keeps its place among the tracks. A description is null if the factory refuses it.

namespace Tollerwyn::Host {

IPtr<Video::IVideoTrackParams> describeVideoTrack(Video::IPluginParameterFactory& factory, const IndexedStream& stream);
IPtr<Video::IHostVideoTrack> createVideoTrack(std::shared_ptr<const IndexedStream> stream);

/// The sound is placed against the file's first picture, `picture`, which may be null.
IPtr<Video::IAudioTrackParams> describeAudioTrack(Video::IPluginParameterFactory& factory, const IndexedStream& stream,
                                                  const IndexedStream* picture);
IPtr<Video::IHostAudioTrack> createAudioTrack(std::shared_ptr<const IndexedStream> stream);

} // namespace Tollerwyn::Host
