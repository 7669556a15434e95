#pragma once

#include "engine/source/codecs/media_foundation/writer/stream_writer.h"

namespace Tollerwyn::Video {

/// Hands PCM to the sink writer, which encodes it. The input must outlive it.
std::unique_ptr<IStreamWriter> createAudioStreamWriter(SinkStream sink, const WriterAudioStreamInfo& info,
                                                       IWriterAudioInput& input);

} // namespace Tollerwyn::Video
