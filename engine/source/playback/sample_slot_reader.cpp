#include "engine/source/playback/sample_slot_reader.h"

#include <algorithm>
#include <chrono>

namespace Tollerwyn::Video {

SourceFrame SampleSlotReader::read(const FrameRef& request, uint32_t timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A task commits before it ends, and cannot end while we hold the lock: a frame is either there or still coming.
    std::unique_lock guard(mutex_);
    for (bool timedOut = false; !outputsStopped_;) {
        SourceFrame frame = ring_.read(request.secondPosition);
        if (frame.found || !isComing(request))
            return frame;
        if (timedOut) {
            noteLate(request);
            return frame;
        }
        if (timeoutMs == kNoTimeout)
            changed_.wait(guard);
        else
            timedOut = changed_.wait_until(guard, deadline) == std::cv_status::timeout;
    }
    return {};
}

void SampleSlotReader::setOutputsStopped(bool stopped)
{
    const std::lock_guard guard(mutex_);
    outputsStopped_ = stopped;
    if (stopped) {
        lateStills_.clear();
        changed_.notify_all();
    }
}

void SampleSlotReader::requestQueued(const PreloadTask& task)
{
    const std::lock_guard guard(mutex_);
    pending_.push_back(&task);
}

void SampleSlotReader::requestFinished(const PreloadTask& task)
{
    bool bringsLateStill = false;
    {
        const std::lock_guard guard(mutex_);
        std::erase(pending_, &task);
        bringsLateStill = std::erase_if(lateStills_, [&](const LateStill& late) {
                              return std::ranges::any_of(
                                  task.frames, [&](const FrameTiming& frame) { return frame.holds(late.time); });
                          }) != 0;
        changed_.notify_all();
    }
    if (bringsLateStill && lateFrameListener_)
        lateFrameListener_();
}

void SampleSlotReader::requestDropped(const PreloadTask& task)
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

/// A running transport moves on by itself, and soon asks for other frames.
void SampleSlotReader::noteLate(const FrameRef& request)
{
    if (request.running)
        return;
    // Those of a place that the transport has left are of no use.
    std::erase_if(lateStills_, [&](const LateStill& late) { return late.serial < request.serial; });
    lateStills_.push_back({request.secondPosition, request.serial});
}

} // namespace Tollerwyn::Video
