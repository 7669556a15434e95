/*
 * Turns the sink writer's HRESULTs into the results that the writing loop acts on, and closes a
 * stream by waiting for its queued samples.
 */
#include "engine/source/codecs/media_foundation/writer/stream_writer.h"

#include "base/thread_factory.h"

namespace Tollerwyn::Video {

WriteResult hresultToResult(HRESULT result)
{
    if (SUCCEEDED(result))
        return WriteResult::Ok;
    return result == HRESULT_FROM_WIN32(ERROR_DISK_FULL) ? WriteResult::DiskFull : WriteResult::Failed;
}

void SinkStream::end() const
{
    constexpr int kMostPolls = 499;
    constexpr uint64_t kPollMs = 5;
    writer->NotifyEndOfSegment(index);
    // 499 polls of 5 ms make about 2.5 s. If the statistics fail, the wait ends at once, as there
    // is nothing to compare.
    for (int poll = 0; poll < kMostPolls; ++poll) {
        MF_SINK_WRITER_STATISTICS statistics{.cb = sizeof statistics};
        if (FAILED(writer->GetStatistics(index, &statistics)) ||
            statistics.qwNumSamplesProcessed == statistics.qwNumSamplesReceived)
            return;
        Base::Thread::ThreadFactory::sleep(kPollMs);
    }
}

} // namespace Tollerwyn::Video
