#include "engine/source/playback/sample_slot_reader.h"

namespace Tollerwyn::Video {

SourceFrame SampleSlotReader::read(const FrameRef& request, uint32_t timeoutMs)
{
    // A task commits before it ends, and cannot end while we hold the lock: a frame is either there or still coming.
    std::unique_lock guard(mutex_);
    for (bool timedOut = false; !outputsStopped_;) {
        SourceFrame frame = ring_.read(request.secondPosition);
        if (frame.found || request.running || timedOut || !isComing(request))
            return frame;
        if (timeoutMs == kNoTimeout)
            changed_.wait(guard);
        else
            timedOut = changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs)) == std::cv_status::timeout;
    }
    return {};
}

void SampleSlotReader::setOutputsStopped(bool stopped)
{
    const std::lock_guard guard(mutex_);
    outputsStopped_ = stopped;
    if (stopped)
        changed_.notify_all();
}

void SampleSlotReader::requestQueued(const PreloadTask& task)
{
    const std::lock_guard guard(mutex_);
    pending_.push_back(&task);
}

void SampleSlotReader::requestEnded(const PreloadTask& task)
{
    const std::lock_guard guard(mutex_);
    std::erase(pending_, &task);
    changed_.notify_all();
}

bool SampleSlotReader::isComing(const FrameRef& request) const
{
    for (const PreloadTask* task : pending_) {
        if (task->covers(request.secondPosition))
            return true;
        // The transport has moved on, and the caller will be asked to draw again.
        if (task->serial > request.serial)
            break;
    }
    return false;
}

} // namespace Tollerwyn::Video
