/*
 * Runs a loop between the card and a renderer: a completed frame gets the next free time slot, is
 * drawn with the picture due then and is scheduled again. Frames are first prerolled through
 * scheduleFrame, then startPlayback sets the card's clock going. The count of outstanding frames
 * covers those that the card holds or that are being redrawn, and stopPlayback waits for it to
 * reach 0.
 */
#include "engine/source/libraries/decklink/playback_scheduler.h"

#include "morvelt/implements.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>

namespace Tollerwyn::Video {

namespace {
constexpr int64_t kLeastPreroll = 4;
} // namespace

DeckLinkPlaybackScheduler::DeckLinkPlaybackScheduler(IDeckLinkOutput& output, int64_t minimumPreroll,
                                                     IDeckLinkFrameRenderer& renderer)
    : output_(output), renderer_(renderer), prerollCount_(static_cast<int32_t>(std::max(minimumPreroll, kLeastPreroll)))
{
    output_.SetScheduledFrameCompletionCallback(this);
}

void DeckLinkPlaybackScheduler::detach()
{
    stopPlayback();
    // Comes last, because stopPlayback waits for completions that arrive through this callback.
    output_.SetScheduledFrameCompletionCallback(nullptr);
}

HRESULT DeckLinkPlaybackScheduler::setFrameRate(BMDTimeValue frameDuration, BMDTimeScale timeScale)
{
    if (frameDuration <= 0 || timeScale <= 0)
        return E_INVALIDARG;
    const std::lock_guard lock(mutex_);
    frameDuration_ = frameDuration;
    timeScale_ = timeScale;
    return S_OK;
}

HRESULT DeckLinkPlaybackScheduler::scheduleFrame(IDeckLinkVideoFrame* frame, double displayTime, double duration)
{
    const std::lock_guard lock(mutex_);
    if (!frame || displayTime < 0 || timeScale_ == 0)
        return E_INVALIDARG;
    const BMDTimeValue time = std::llround(displayTime * static_cast<double>(timeScale_));
    const BMDTimeValue length = std::llround(duration * static_cast<double>(timeScale_));
    // While playing, keepSlots may already have moved this past the kept slots, and a preroll
    // frame that fills one of them must not pull it back.
    nextDisplayTime_ = playing_ ? std::max(nextDisplayTime_, time + length) : time + length;
    if (FAILED(output_.ScheduleVideoFrame(frame, time, length, timeScale_)))
        return E_FAIL;
    ++outstanding_;
    return S_OK;
}

void DeckLinkPlaybackScheduler::keepSlots(int32_t count)
{
    const std::lock_guard lock(mutex_);
    nextDisplayTime_ += std::max(count, 0) * frameDuration_;
}

HRESULT DeckLinkPlaybackScheduler::startPlayback()
{
    // With nothing prerolled the test ends before the exchange, so playing_ stays false. The lock
    // is released before the card is started.
    if (const std::lock_guard lock(mutex_); outstanding_ == 0 || std::exchange(playing_, true))
        return S_FALSE;
    return FAILED(output_.StartScheduledPlayback(0, timeScale_, 1.0)) ? E_FAIL : S_OK;
}

HRESULT DeckLinkPlaybackScheduler::stopPlayback()
{
    std::unique_lock lock(mutex_);
    // Cleared first, so that a completion arriving from now on gives its frame up. Frames that
    // were prerolled but never started must be flushed too, hence the count in the next test.
    const bool wasPlaying = std::exchange(playing_, false);
    if (!wasPlaying && outstanding_ == 0)
        return S_FALSE;
    // A driver may wait here for a running completion, which needs the lock.
    lock.unlock();
    if (FAILED(output_.StopScheduledPlayback(0, nullptr, 0)))
        return E_FAIL;
    lock.lock();
    allBack_.wait(lock, [this] { return outstanding_ == 0; });
    return wasPlaying ? S_OK : S_FALSE;
}

bool DeckLinkPlaybackScheduler::isPlaying()
{
    const std::lock_guard lock(mutex_);
    return playing_;
}

double DeckLinkPlaybackScheduler::frameSeconds()
{
    const std::lock_guard lock(mutex_);
    return timeScale_ == 0 ? 0.0 : static_cast<double>(frameDuration_) / static_cast<double>(timeScale_);
}

HRESULT DeckLinkPlaybackScheduler::ScheduledFrameCompleted(IDeckLinkVideoFrame* frame,
                                                           BMDOutputFrameCompletionResult result)
{
    // A frame that goes round again stays in the count; one that does not is taken off it.
    if (result == bmdOutputFrameFlushed || !frame || !reschedule(*frame))
        countDown();
    return S_OK;
}

bool DeckLinkPlaybackScheduler::reschedule(IDeckLinkVideoFrame& frame)
{
    std::unique_lock lock(mutex_);
    if (!playing_)
        return false;
    const BMDTimeValue duration = frameDuration_;
    const BMDTimeScale scale = timeScale_;
    // readClocks takes the mutex through isPlaying, so it must be free here.
    lock.unlock();
    const ClockReading now = readClocks(scale);

    // The first free slot that leaves time to draw.
    lock.lock();
    BMDTimeValue slot = nextDisplayTime_;
    // Moves a late slot on by whole frames, which keeps it on the frame grid. With a duration of
    // 1000, a stream time of 10500, a preroll of 4 and a slot at 11000, behind is 1500, so the
    // slot moves by 2000 to 13000.
    if (const BMDTimeValue behind = now.streamTime + (prerollCount_ - 2) * duration - slot; behind > 0)
        slot += (behind + duration - 1) / duration * duration;
    nextDisplayTime_ = slot + duration;
    lock.unlock();

    const double due = now.systemTime + static_cast<double>(slot - now.streamTime) / static_cast<double>(scale);
    // The card shows what the frame held before.
    guardedAndLogged(drawFailures_, "a scheduled frame", [&] { renderer_.renderScheduledFrame(due, frame); });
    // Drawing ran unlocked and a stop may have come meanwhile; the frame then stays off the card
    // and the caller counts it down.
    lock.lock();
    return playing_ && SUCCEEDED(output_.ScheduleVideoFrame(&frame, slot, duration, scale));
}

DeckLinkPlaybackScheduler::ClockReading DeckLinkPlaybackScheduler::readClocks(BMDTimeScale timeScale)
{
    // Reads the stream time between two timer reads and repeats if they are more than 1 ms apart,
    // since the pair would not describe one moment. Unsigned subtraction keeps the gap right when
    // the timer wraps. Once playback has stopped the reading is taken as it is, which ends the
    // loop.
    for (;;) {
        BMDTimeValue streamTime = 0;
        double speed = 0;
        const uint32_t before = Platform::millisecondTimer();
        output_.GetScheduledStreamTime(timeScale, &streamTime, &speed);
        const uint32_t after = Platform::millisecondTimer();
        // The timer rounds down. Playback usually starts where a video frame does, so a time that is the least bit
        // early would name the frame before: take the end of the millisecond.
        if (after - before <= 1 || !isPlaying())
            return {streamTime, (after + 1.0) / 1000};
    }
}

void DeckLinkPlaybackScheduler::countDown()
{
    const std::lock_guard lock(mutex_);
    if (--outstanding_ == 0)
        allBack_.notify_all();
}

} // namespace Tollerwyn::Video
