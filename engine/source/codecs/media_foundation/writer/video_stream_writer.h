#pragma once

#include "engine/source/codecs/media_foundation/writer/stream_writer.h"

namespace Tollerwyn::Video {

/// What a video stream is encoded from, and how.
struct VideoStreamRecord {
    WriterVideoStreamInfo info;
    VideoExportFormat format;
    bool hardwareWanted = true;
    IWriterVideoInput* input = nullptr; ///< Borrowed.
};

/// Encodes the input's pictures to H.264, which the sink writer only stores. Null without an input or an encoder.
std::unique_ptr<IStreamWriter> createEncoderStream(SinkStream sink, const VideoStreamRecord& record);

} // namespace Tollerwyn::Video
