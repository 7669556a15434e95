/*
 * Drives an export from start to end within one call of run: it begins the file, lets the stream
 * that is furthest behind write one sample at a time, and finalizes. Results travel from the
 * writers through writeFile to run, which turns the last one into a call of the listener and a
 * bool.
 */
#include "engine/source/codecs/media_foundation/writer/writer_session.h"

namespace Tollerwyn::Video {

MediaFoundationWriterSession::MediaFoundationWriterSession(Platform::ComPtr<IMFSinkWriter> sink, Writers writers,
                                                           const MediaTimeRange& range, IExportListener* listener)
    : sink_(std::move(sink)), writers_(std::move(writers)),
      duration_(toWriterUnits(range.end, range.scale) - toWriterUnits(range.start, range.scale)), listener_(listener)
{}

bool MediaFoundationWriterSession::run(const std::atomic<bool>& stop)
{
    const WriteResult result =
        guardedAndLogged(failures_, "the rest of the file", WriteResult::Failed, [&] { return writeFile(stop); });
    // Destroying the writers stops their work, so this comes before the listener hears of the
    // outcome.
    writers_.clear();
    reportOutcome(result);
    return result == WriteResult::Ok;
}

WriteResult MediaFoundationWriterSession::writeFile(const std::atomic<bool>& stop)
{
    WriteResult result = hresultToResult(sink_->BeginWriting());
    if (result != WriteResult::Ok)
        return result;
    for (int64_t elapsed = 0; result == WriteResult::Ok && !stop;) {
        reportProgress(elapsed);
        if (writers_.empty())
            break;
        const auto earliest = std::ranges::min_element(writers_, {}, &IStreamWriter::currentTime);
        // The encoder's time moves on by itself, and may have passed another stream's since they were compared.
        elapsed = std::max(elapsed, (*earliest)->currentTime());
        result = (*earliest)->writeNext();
        // A finished stream leaves the list and the loop goes on with Ok, so writeFile itself
        // never answers Finished.
        if (result == WriteResult::Finished) {
            writers_.erase(earliest);
            result = WriteResult::Ok;
        }
    }
    // A stop outranks whatever the loop ended with, even a failure or the end of the last stream,
    // and leaves the file unfinalized.
    if (stop)
        return WriteResult::Stopped;
    return result == WriteResult::Ok ? hresultToResult(sink_->Finalize()) : result;
}

void MediaFoundationWriterSession::reportProgress(int64_t elapsed) const
{
    // With a duration of 1050 units one percent is 10, so an elapsed 255 gives 25, and 1050 gives
    // 105, which is capped at 100. Below 100 units one percent is 0, and progress stays at 0
    // instead of dividing by zero.
    const int64_t onePercent = duration_ / 100;
    if (listener_)
        listener_->onProgress(onePercent > 0 ? static_cast<uint32_t>(std::min<int64_t>(elapsed / onePercent, 100)) : 0);
}

void MediaFoundationWriterSession::reportOutcome(WriteResult result) const
{
    if (!listener_)
        return;
    switch (result) {
    case WriteResult::Ok:
        return listener_->onFinished();
    case WriteResult::Stopped:
        return listener_->onError(ExportError::Cancelled);
    case WriteResult::DiskFull:
        return listener_->onError(ExportError::DiskFull);
    default:
        return listener_->onError(ExportError::WriteFailed);
    }
}

} // namespace Tollerwyn::Video
