#pragma once

#include "engine/source/frameworks/media_reader.h"
#include "morvelt/reader_plugin.h"

namespace Tollerwyn::Video {

/// The packets of a sound track of a host's reader, for one thread. A track that is neither PCM nor AAC gives a stream
/// without media info.
IPtr<IAudioPacketStream> makePluginAudioStream(IPtr<IHostAudioTrack> track, IAudioTrackParams& params);

} // namespace Tollerwyn::Video
