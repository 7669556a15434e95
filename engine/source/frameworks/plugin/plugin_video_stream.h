#pragma once

#include "engine/source/frameworks/media_reader.h"
#include "morvelt/reader_plugin.h"

namespace Tollerwyn::Video {

/// A new description of a video track of a host's reader; null without a known codec and a frame rate.
IPtr<IMediaAttributes> readPluginVideoFormat(IVideoTrackParams& params);

/// A stream that answers ISampleAccessProvider, and gives its samples only that way. Null without a description or a
/// sample table.
IPtr<IVideoStreamReader> makePluginVideoStream(IPtr<IHostVideoTrack> track, IVideoTrackParams& params);

} // namespace Tollerwyn::Video
