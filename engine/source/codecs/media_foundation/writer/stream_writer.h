#pragma once

#include "engine/source/frameworks/media_writer.h"
#include "platform/media_foundation_writer.h"

#include <memory>

namespace Tollerwyn::Video {

enum class WriteResult { Ok = 0, Stopped = 1, Finished = 2, DiskFull = 3, Failed = 4 };

/// For what the sink writer has answered.
WriteResult hresultToResult(HRESULT result);

/// One stream of a sink writer.
struct SinkStream {
    Platform::ComPtr<IMFSinkWriter> writer;
    DWORD index = 0;

    HRESULT write(IMFSample& sample) const { return writer->WriteSample(index, &sample); }
    /// Ends the stream, and gives the sink writer up to two and a half seconds to work off what it has received.
    void end() const;
};

/// Moves the samples of one stream from its input to the sink writer. Destroying it stops its work.
struct IStreamWriter {
    virtual ~IStreamWriter() = default;

    /// The time of the next sample that it will take from its input. It starts at 0 and never falls.
    virtual int64_t currentTime() const = 0;
    /// Ok if more may follow; after any other answer the writer is of no further use.
    virtual WriteResult writeNext() = 0;
};

} // namespace Tollerwyn::Video
