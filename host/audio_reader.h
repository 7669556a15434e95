#pragma once

#include "host/media_file.h"
#include "morvelt/audio_stream.h"

#include <span>

namespace Tollerwyn::Host {

/// Reads one audio stream of a file, which outlives it, from any exact frame. Failures throw.
class AudioReader {
public:
    AudioReader(const MediaFile& file, int32_t index);

    IAudioAccessStream& stream() const { return *stream_; }

    /// From here on the frames are those that reading from the start would give.
    void seek(int64_t frame);
    /// Fills the buffer with whole frames, and answers the part filled. That is less only at the end of the stream.
    std::span<uint8_t> read(std::span<uint8_t> buffer);

private:
    IPtr<IAudioAccessStream> stream_;
    IPtr<IAudioSampleSource> source_;
};

} // namespace Tollerwyn::Host
