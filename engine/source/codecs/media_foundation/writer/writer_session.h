#pragma once

#include "base/failure_log.h"
#include "engine/source/codecs/media_foundation/writer/stream_writer.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

/// Serves the streams earliest first, so that the sink never holds a long stretch of one, and finalizes the file once
/// all have finished.
class MediaFoundationWriterSession final : public Implements<IMediaWriterSession> {
public:
    /// Of two writers at the same time, the first is served first.
    using Writers = std::vector<std::unique_ptr<IStreamWriter>>;

    /// Progress is measured against `range`. The listener may be null.
    MediaFoundationWriterSession(Platform::ComPtr<IMFSinkWriter> sink, Writers writers, const MediaTimeRange& range,
                                 IExportListener* listener);

    bool run(const std::atomic<bool>& stop) override;

private:
    WriteResult writeFile(const std::atomic<bool>& stop);
    void reportProgress(int64_t elapsed) const;
    void reportOutcome(WriteResult result) const;

    const Platform::ComPtr<IMFSinkWriter> sink_;
    Writers writers_;
    const int64_t duration_;
    IExportListener* const listener_;
    FailureLog failures_{"The writer"};
};

} // namespace Tollerwyn::Video
