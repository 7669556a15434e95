#include "engine/source/playback/sample_slot_reader.h"

#include <algorithm>
#include <chrono>

namespace Tollerwyn::Video {

SourceFrame SampleSlotReader::read(const FrameRef& request, uint32_t timeoutMs, std::span<const double> held)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A task commits before it ends, and cannot end while we hold the lock: a frame is either there or still coming.
    std::unique_lock guard(mutex_);
    for (bool timedOut = false; !outputsStopped_;) {
        SourceFrame frame = ring_.read(request.secondPosition);
        if (frame.found) {
            if (!request.running && !request.tag)
                shownSerial_ = std::max(shownSerial_.value_or(0), request.serial);
            return frame;
        }
        if (SourceFrame standIn = takeStandIn(request, held); standIn.found) {
            noteLate(request);
            return standIn;
        }
        if (!isComing(request))
            return frame;
        if (timedOut) {
            noteLate(request);
            return frame;
        }
        const uint64_t wakeCount = wakeCount_;
        ++waitingReads_;
        if (timeoutMs == kNoTimeout)
            changed_.wait(guard);
        else
            timedOut = changed_.wait_until(guard, deadline) == std::cv_status::timeout;
        // A wake has counted it out already.
        if (wakeCount == wakeCount_)
            --waitingReads_;
    }
    return {};
}

void SampleSlotReader::setOutputsStopped(bool stopped)
{
    const std::lock_guard guard(mutex_);
    outputsStopped_ = stopped;
    if (stopped) {
        lateStills_.clear();
        standIn_.reset();
        shownSerial_.reset();
        wakeReads();
    }
}

int SampleSlotReader::waitingReads()
{
    const std::lock_guard guard(mutex_);
    return waitingReads_;
}

void SampleSlotReader::wakeReads()
{
    ++wakeCount_;
    waitingReads_ = 0;
    changed_.notify_all();
}

void SampleSlotReader::requestQueued(const PreloadTask& task)
{
    const std::lock_guard guard(mutex_);
    pending_.push_back(&task);
}

void SampleSlotReader::requestFinished(const PreloadTask& task)
{
    bool drawsAgain = false;
    {
        const std::lock_guard guard(mutex_);
        std::erase(pending_, &task);
        // A task of a place before may end after that of a later place; the picture does not go back to it.
        const bool standsIn =
            !task.interruptible && !task.frames.empty() && (!standIn_ || task.serial >= standIn_->serial);
        if (standsIn)
            standIn_ = Still{task.frames.front().start, task.serial};
        drawsAgain = std::erase_if(lateStills_, [&](const Still& late) {
                         return std::ranges::any_of(task.frames,
                                                    [&](const FrameTiming& frame) { return frame.holds(late.time); });
                     }) != 0;
        // A still of a later place that has given up waiting would go on showing an older picture until its own frame
        // came, however many places the drag passes meanwhile: it is drawn again, with this one standing in.
        drawsAgain = drawsAgain || (standsIn && std::ranges::any_of(lateStills_, [&](const Still& late) {
                                        return late.serial > task.serial;
                                    }));
        drawsAgain = answerAbandoned() || drawsAgain;
        wakeReads();
    }
    if (drawsAgain && lateFrameListener_)
        lateFrameListener_();
}

void SampleSlotReader::requestDropped(const PreloadTask& task)
{
    bool drawsAgain = false;
    {
        const std::lock_guard guard(mutex_);
        std::erase(pending_, &task);
        // A task that was stopped, by a locate, a reset or the end of the preload, is told of under the preload's
        // locks, and what stopped it plans the place anew; drawing from here would take the clock's lock after them.
        // One that ended without its frame by itself is told of on the preload's own thread.
        drawsAgain = !task.control.isStopped() && answerAbandoned();
        wakeReads();
    }
    if (drawsAgain && lateFrameListener_)
        lateFrameListener_();
}

/// A still that gave up waiting is drawn again when its frame comes. If the task that was to bring it ends without it,
/// as one does whose decode fails, nothing else will: it is drawn again then, with what there is, unless
/// the transport has been moved on meanwhile, whose own picture is on its way.
bool SampleSlotReader::answerAbandoned()
{
    return std::erase_if(lateStills_, [&](const Still& late) {
               const bool hasMovedOn =
                   std::ranges::any_of(pending_, [&](const PreloadTask* task) { return task->serial > late.serial; });
               return !hasMovedOn && !isComing({.secondPosition = late.time, .serial = late.serial});
           }) != 0;
}

/// A task that is not interruptible brings the frame under a stopped playhead. One of a place before that is still
/// pending has not been dropped by the locates since, so it is running: its frame is coming too.
bool SampleSlotReader::isComing(const FrameRef& request) const
{
    const bool isStill = !request.running && !request.tag;
    // A picture of a card's preroll, looked up by its place rather than by a time, may be drawn ahead, before the start
    // that then keeps it: nothing draws it again. Play's first requests ask once more, under the start's serial, for
    // the frames that the stop asked for, and it waits for them. Once the transport has been moved it is of no use,
    // as the card draws the preroll of the new place: it does not wait for the tasks of that, as in a drag, where the
    // card would otherwise show the next still only when the read gives up.
    const bool isPreroll = request.running && request.referenceTime == 0 && !request.tag;
    for (const PreloadTask* task : pending_) {
        const bool isNewer = task->serial > request.serial;
        if (isNewer && isPreroll && !task->ofPlay)
            break;
        if (task->covers(request.secondPosition) || (isStill && !task->interruptible && task->serial < request.serial))
            return true;
        // The transport has moved on, and the caller will be asked to draw again.
        if (isNewer && !isPreroll)
            break;
    }
    return false;
}

/// Before any still has been shown there is no picture that a stand-in would follow on from, and a host that only then
/// locates wants the frame that it asked for. Nor is there after a still of a later place has been shown, whose frame
/// was there already: the picture would go back. A render on request must have its own frames.
SourceFrame SampleSlotReader::takeStandIn(const FrameRef& request, std::span<const double> held) const
{
    if (request.running || request.tag || !shownSerial_ || !standIn_ || standIn_->serial < *shownSerial_ ||
        standIn_->serial >= request.serial || std::ranges::find(held, standIn_->time) != held.end())
        return {};
    SourceFrame frame = ring_.read(standIn_->time);
    return frame.found && frame.frame ? frame : SourceFrame{};
}

/// A running transport moves on by itself, and soon asks for other frames.
void SampleSlotReader::noteLate(const FrameRef& request)
{
    if (request.running)
        return;
    // Those of a place that the transport has left are of no use.
    std::erase_if(lateStills_, [&](const Still& late) { return late.serial < request.serial; });
    lateStills_.push_back({request.secondPosition, request.serial});
}

} // namespace Tollerwyn::Video
