#pragma once

#include "morvelt/audio_stream.h"
#include "morvelt/iptr.h"

namespace Tollerwyn::Video {

struct IReaderHandle;

/// One audio stream of an opened file, for the host. Null if the stream is missing, is not fully described, or is
/// neither interleaved PCM nor something that a decoder turns into it. The media source is borrowed.
IPtr<IAudioAccessStream> createAudioAccessStream(IMediaSource* mediaSource, IReaderHandle* handle, uint32_t index);

} // namespace Tollerwyn::Video
