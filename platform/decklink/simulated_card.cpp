/*
 * Plays the part of a DeckLink card in software: it takes scheduled frames, steps through display
 * periods by the steady clock or by hand, and reports how frames fared. A scheduled frame waits by
 * display time, goes on air when its period begins, then joins a queue of completions. The card's
 * own thread empties that queue and calls the callback with the mutex released, while the periods
 * may be played out by whichever thread next uses the card. Frames are accepted only while a mode
 * is enabled. With the vendor's SDK only the mode table remains and no card is made.
 */
#include "platform/decklink/simulated_card.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace Tollerwyn::Platform {

// The two numbers after the size are frame duration and time scale, so the rate is their quotient:
// 30000 / 1001 gives 29.97 frames per second. 1080i60 has 30000 / 1000, since it counts 30 whole
// frames of two fields each. Rows that end early take the defaults of SimulatedMode.
std::vector<SimulatedMode> broadcastModes()
{
    return {
        {bmdModeNTSC, L"NTSC", 720, 486, 1001, 30000, bmdDisplayModeColorspaceRec601, bmdLowerFieldFirst},
        {bmdModePAL, L"PAL", 720, 576, 1000, 25000, bmdDisplayModeColorspaceRec601, bmdUpperFieldFirst},
        {bmdModeHD720p50, L"720p50", 1280, 720, 1000, 50000},
        {bmdModeHD720p5994, L"720p59.94", 1280, 720, 1001, 60000},
        {bmdModeHD720p60, L"720p60", 1280, 720, 1000, 60000},
        {bmdModeHD1080p2398, L"1080p23.98", 1920, 1080, 1001, 24000},
        {bmdModeHD1080p24, L"1080p24", 1920, 1080, 1000, 24000},
        {bmdModeHD1080p25, L"1080p25", 1920, 1080, 1000, 25000},
        {bmdModeHD1080p2997, L"1080p29.97", 1920, 1080, 1001, 30000},
        {bmdModeHD1080p30, L"1080p30", 1920, 1080, 1000, 30000},
        {bmdModeHD1080p50, L"1080p50", 1920, 1080, 1000, 50000},
        {bmdModeHD1080p5994, L"1080p59.94", 1920, 1080, 1001, 60000},
        {bmdModeHD1080p6000, L"1080p60", 1920, 1080, 1000, 60000},
        {bmdModeHD1080i6000, L"1080i60", 1920, 1080, 1000, 30000, bmdDisplayModeColorspaceRec709, bmdUpperFieldFirst},
        {bmdMode4K2160p25, L"2160p25", 3840, 2160, 1000, 25000, bmdDisplayModeColorspaceRec2020},
    };
}

#ifdef MORVELT_DECKLINK_SDK

// Null here, so a caller must test the result before using the card.
ComPtr<SimulatedCard> makeSimulatedCard(SimulatedCardOptions)
{
    return nullptr;
}

#else

namespace {

using Clock = std::chrono::steady_clock;

// The caller owns the copy and frees it with SysFreeString.
HRESULT copyName(const std::wstring& name, BSTR* out)
{
    *out = SysAllocString(name.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
}

bool offers(const SimulatedMode& mode, BMDPixelFormat format)
{
    return std::ranges::count(mode.pixelFormats, format) != 0;
}

// Holds its own copy of the mode, so it stays valid after the card and the iterator are gone.
class DisplayMode final : public ComObject<IDeckLinkDisplayMode> {
public:
    explicit DisplayMode(SimulatedMode mode) : mode_(std::move(mode)) {}

    HRESULT GetName(BSTR* name) override { return copyName(mode_.name, name); }
    BMDDisplayMode GetDisplayMode() override { return mode_.code; }
    long GetWidth() override { return mode_.width; }
    long GetHeight() override { return mode_.height; }
    BMDFieldDominance GetFieldDominance() override { return mode_.fieldDominance; }
    BMDDisplayModeFlags GetFlags() override { return mode_.flags; }
    HRESULT GetFrameRate(BMDTimeValue* frameDuration, BMDTimeScale* timeScale) override
    {
        *frameDuration = mode_.frameDuration;
        *timeScale = mode_.timeScale;
        return S_OK;
    }

private:
    const SimulatedMode mode_;
};

class DisplayModeIterator final : public ComObject<IDeckLinkDisplayModeIterator> {
public:
    explicit DisplayModeIterator(std::vector<SimulatedMode> modes) : modes_(std::move(modes)) {}

    // The caller receives the new object's only reference. Past the end this stores null and
    // answers S_FALSE, however often it is called.
    HRESULT Next(IDeckLinkDisplayMode** mode) override
    {
        *mode = next_ < modes_.size() ? makeComObject<DisplayMode>(modes_[next_++]).take() : nullptr;
        return *mode ? S_OK : S_FALSE;
    }

private:
    const std::vector<SimulatedMode> modes_;
    size_t next_ = 0;
};

/// The last reference must not be dropped in a completion callback, since the destructor joins that thread.
class Card final
    : public ComObject<SimulatedCard, IDeckLink, IDeckLinkOutput, IDeckLinkProfileAttributes, IDeckLinkStatus> {
public:
    explicit Card(SimulatedCardOptions options) : options_(std::move(options)) {}

    // The flag is set under the mutex so that the thread cannot miss it between testing it and
    // going to sleep. Completions still queued are not delivered; their frames are released with
    // the members, after the join.
    ~Card() override
    {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    HRESULT GetDisplayName(BSTR* name) override { return copyName(options_.name, name); }

    HRESULT GetInt(BMDDeckLinkAttributeID id, LONGLONG* value) override
    {
        if (id != BMDDeckLinkMinimumPrerollFrames)
            return E_INVALIDARG;
        *value = options_.minimumPreroll;
        return S_OK;
    }

    // Without an enabled mode the answer is the one from the options. The pixel format is that of
    // the last picture displayed, not scheduled, and it outlives the mode.
    HRESULT GetInt(BMDDeckLinkStatusID id, LONGLONG* value) override
    {
        const auto lock = lockUpToDate();
        if (id == bmdDeckLinkStatusCurrentVideoOutputMode)
            *value = mode_ ? mode_->code : options_.currentMode;
        else if (id == bmdDeckLinkStatusLastVideoOutputPixelFormat)
            *value = displayed_.empty() ? options_.currentPixelFormat : displayed_.back().pixelFormat;
        else
            return E_INVALIDARG;
        return S_OK;
    }

    // An unsupported mode is still S_OK, with the answer in `supported`. Modes given to
    // refuseMode() are not considered, so a mode can be supported here and yet fail in
    // EnableVideoOutput(). Only the constant options are read, hence no lock.
    HRESULT DoesSupportVideoMode(BMDVideoConnection, BMDDisplayMode code, BMDPixelFormat format,
                                 BMDVideoOutputConversionMode, BMDSupportedVideoModeFlags, BMDDisplayMode* actualMode,
                                 BOOL* supported) override
    {
        const SimulatedMode* mode = findMode(code);
        *supported = mode && offers(*mode, format);
        if (actualMode)
            *actualMode = *supported ? code : bmdModeUnknown;
        return S_OK;
    }

    HRESULT GetDisplayModeIterator(IDeckLinkDisplayModeIterator** iterator) override
    {
        return makeComObject<DisplayModeIterator>(options_.modes).copyTo(iterator);
    }

    HRESULT EnableVideoOutput(BMDDisplayMode code, BMDVideoOutputFlags) override
    {
        const auto lock = lockUpToDate();
        if (mode_)
            return E_ACCESSDENIED;
        const SimulatedMode* mode = findMode(code);
        // A frame duration of zero would keep catchUp() looping for ever, and the time scale is a
        // divisor in streamTimeIn().
        if (!mode || !connected_ || std::ranges::count(refusedModes_, code) || mode->frameDuration <= 0 ||
            mode->timeScale <= 0)
            return E_FAIL;
        mode_ = mode;
        return S_OK;
    }

    HRESULT DisableVideoOutput() override
    {
        // Flushing ends playback before the mode goes, under one lock: catchUp() and
        // streamTimeIn() use `mode_` unchecked while playing.
        const auto lock = lockUpToDate();
        flush();
        mode_ = nullptr;
        return S_OK;
    }

    // Shows a still outside the schedule: it is recorded without times, no reference is kept and
    // no completion follows.
    HRESULT DisplayVideoFrameSync(IDeckLinkVideoFrame* frame) override
    {
        const auto lock = lockUpToDate();
        if (const HRESULT result = check(frame); FAILED(result))
            return result;
        if (status_.playing)
            return E_ACCESSDENIED;
        display(*frame, std::nullopt, std::nullopt);
        ++status_.stills;
        return S_OK;
    }

    // Once this returns on another thread, the old callback is no longer running and its owner may
    // destroy it. On the card's own thread, inside a callback, waiting would never end, because
    // `calling_` is cleared only after that callback returns. Completions still queued go to the
    // new callback, or to nobody if it is null.
    HRESULT SetScheduledFrameCompletionCallback(IDeckLinkVideoOutputCallback* callback) override
    {
        std::unique_lock lock(mutex_);
        const IDeckLinkVideoOutputCallback* old = std::exchange(callback_, callback);
        if (old && std::this_thread::get_id() != thread_.get_id())
            changed_.wait(lock, [&] { return calling_ != old; });
        return S_OK;
    }

    // Works before playback starts too, which allows preroll. The duration is only validated: a
    // frame is on air for one period whatever it says.
    HRESULT ScheduleVideoFrame(IDeckLinkVideoFrame* frame, BMDTimeValue displayTime, BMDTimeValue duration,
                               BMDTimeScale timeScale) override
    {
        const auto lock = lockUpToDate();
        if (const HRESULT result = check(frame); FAILED(result))
            return result;
        if (displayTime < 0 || duration <= 0 || timeScale <= 0)
            return E_INVALIDARG;
        // Converts to the mode's time scale, rounding down: time 40 at scale 1000 becomes 40 *
        // 25000 / 1000 = 1000 in a 25000 mode, the start of its second period if playback starts
        // at 0.
        scheduledTimes_.push_back(displayTime * mode_->timeScale / timeScale);
        waiting_.emplace(scheduledTimes_.back(), ComPtr(frame));
        ++status_.framesHeld;
        return S_OK;
    }

    HRESULT StartScheduledPlayback(BMDTimeValue startTime, BMDTimeScale timeScale, double speed) override
    {
        const auto lock = lockUpToDate();
        if (!mode_ || status_.playing)
            return E_ACCESSDENIED;
        if (timeScale <= 0 || speed != 1.0)
            return E_INVALIDARG;
        status_.playing = true;
        startedAt_ = Clock::now();
        // The first period begins at the start time itself, so it is due at once, with the manual
        // clock as well.
        startTime_ = nextPeriod_ = manualTime_ = startTime * mode_->timeScale / timeScale;
        changed_.notify_all();
        return S_OK;
    }

    // Stops at once, whatever stop time is asked for. The stream time is read before the flush, as
    // it counts as 0 when nothing plays. The callbacks follow on the card's thread, possibly after
    // this has returned; the mode stays enabled.
    HRESULT StopScheduledPlayback(BMDTimeValue, BMDTimeValue* actualStopTime, BMDTimeScale timeScale) override
    {
        const auto lock = lockUpToDate();
        if (actualStopTime)
            *actualStopTime = streamTimeIn(timeScale);
        flush();
        return S_OK;
    }

    HRESULT GetScheduledStreamTime(BMDTimeScale timeScale, BMDTimeValue* streamTime, double* speed) override
    {
        std::unique_lock lock(mutex_);
        *streamTime = streamTimeIn(timeScale);
        if (speed)
            *speed = status_.playing ? 1.0 : 0.0;
        if (!mode_)
            return E_ACCESSDENIED;
        // The hook runs unlocked so that it may call the card itself. It gets seconds: 2000 at
        // scale 25000 is 0.08.
        lock.unlock();
        if (options_.onClockRead)
            options_.onClockRead(static_cast<double>(*streamTime) / static_cast<double>(timeScale));
        return S_OK;
    }

    SimulatedCardStatus status() override
    {
        const auto lock = lockUpToDate();
        // Filled in only here; elsewhere this field may be out of date.
        status_.enabledMode = mode_ ? std::optional(mode_->code) : std::nullopt;
        return status_;
    }

    std::vector<DisplayedFrame> displayed(size_t skip) override
    {
        const auto lock = lockUpToDate();
        return {displayed_.begin() + static_cast<ptrdiff_t>(std::min(skip, displayed_.size())), displayed_.end()};
    }

    std::vector<BMDTimeValue> scheduledTimes() override
    {
        const std::lock_guard lock(mutex_);
        return scheduledTimes_;
    }

    // Takes a time in the mode's own scale and returns when the resulting callbacks have returned
    // too. It must not be called from a callback, whose own completion stays queued until it
    // returns and would keep this waiting.
    void advanceTo(BMDTimeValue streamTime) override
    {
        std::unique_lock lock(mutex_);
        manualTime_ = streamTime;
        catchUp();
        changed_.wait(lock, [&] { return completions_.empty(); });
    }

    void refuseMode(BMDDisplayMode mode) override
    {
        const std::lock_guard lock(mutex_);
        refusedModes_.push_back(mode);
    }

    // Pulling the card out hands back its frames and disables the output. Reconnecting only lets a
    // mode be enabled again; it does not restore the old one.
    void setConnected(bool connected) override
    {
        const auto lock = lockUpToDate();
        connected_ = connected;
        if (!connected) {
            flush();
            mode_ = nullptr;
        }
    }

private:
    /// Without a frame it stands for the end of playback.
    struct Completion {
        ComPtr<IDeckLinkVideoFrame> frame;
        BMDOutputFrameCompletionResult result = bmdOutputFrameFlushed;
        BMDTimeValue scheduledTime = 0;
    };

    // The pointer leads into the constant options, so it stays valid as long as the card.
    const SimulatedMode* findMode(BMDDisplayMode code) const
    {
        const auto mode = std::ranges::find(options_.modes, code, &SimulatedMode::code);
        return mode == options_.modes.end() ? nullptr : &*mode;
    }

    // Calls the frame's methods with the mutex held, as display() does, so a frame must not call
    // back into the card from them.
    HRESULT check(IDeckLinkVideoFrame* frame) const
    {
        if (!mode_)
            return E_ACCESSDENIED;
        const bool fits = frame && frame->GetWidth() == mode_->width && frame->GetHeight() == mode_->height &&
                          offers(*mode_, frame->GetPixelFormat());
        return fits ? S_OK : E_INVALIDARG;
    }

    // Needs the mutex. With the real clock, 0.1 s after a start at 0 in a 25000 mode is 2500,
    // which at scale 1000 is 2500 * 1000 / 25000 = 100.
    BMDTimeValue streamTimeIn(BMDTimeScale timeScale) const
    {
        if (!status_.playing)
            return 0;
        const double elapsed = std::chrono::duration<double>(Clock::now() - startedAt_).count();
        const BMDTimeValue time =
            options_.manualClock ? manualTime_ : startTime_ + static_cast<BMDTimeValue>(elapsed * mode_->timeScale);
        return time * timeScale / mode_->timeScale;
    }

    // The caller must keep the returned lock for as long as it touches the state.
    std::unique_lock<std::mutex> lockUpToDate()
    {
        std::unique_lock lock(mutex_);
        catchUp();
        return lock;
    }

    /// Plays out the periods that have begun. Every change starts with this, so none can reach into the past.
    void catchUp()
    {
        if (!status_.playing)
            return;
        // The time is read once, so the loop ends. With periods of 1000, the next at 3000 and the
        // time at 5200, it begins 3000, 4000 and 5000 and leaves 6000 as the next.
        for (const BMDTimeValue now = streamTimeIn(mode_->timeScale); nextPeriod_ <= now;
             nextPeriod_ += mode_->frameDuration)
            beginPeriod(nextPeriod_);
    }

    // Puts the latest due frame on air and drops the ones it overtakes. If frames for 2000 and
    // 3000 wait when period 3000 begins, the first is taken as late, then handed back as dropped
    // when the second replaces it.
    void beginPeriod(BMDTimeValue time)
    {
        // The previous frame's period is over, so it goes back with the result it was given on
        // going on air, even if no frame follows.
        if (onAir_.frame)
            handBack(std::exchange(onAir_, {}));
        while (!waiting_.empty() && waiting_.begin()->first <= time) {
            if (onAir_.frame) {
                handBack({std::move(onAir_.frame), bmdOutputFrameDropped});
                ++status_.dropped;
            }
            const auto due = waiting_.extract(waiting_.begin());
            onAir_ = {due.mapped(), due.key() < time ? bmdOutputFrameDisplayedLate : bmdOutputFrameCompleted,
                      due.key()};
        }
        if (!onAir_.frame) {
            ++status_.starved;
            return;
        }
        display(*onAir_.frame, time, onAir_.scheduledTime);
        ++status_.shown;
        // Counts only late frames that were really shown; an overtaken one counts as dropped
        // alone.
        status_.late += onAir_.result == bmdOutputFrameDisplayedLate;
    }

    void display(IDeckLinkVideoFrame& frame, std::optional<BMDTimeValue> time,
                 std::optional<BMDTimeValue> scheduledTime)
    {
        DisplayedFrame& record =
            displayed_.emplace_back(DisplayedFrame{time, scheduledTime, mode_->code, frame.GetPixelFormat(),
                                                   mode_->width, mode_->height, frame.GetRowBytes()});
        void* bytes = nullptr;
        // The pixels are copied because the producer may reuse the frame once it has it back.
        if (options_.keepsPictures && SUCCEEDED(frame.GetBytes(&bytes)) && bytes) {
            const auto* pixels = static_cast<const uint8_t*>(bytes);
            record.pixels.assign(pixels, pixels + record.rowBytes * record.height);
        }
    }

    // The end of playback is queued last, so the callback hears of it after the frames. Frames
    // scheduled before any start are handed back as well, but then without that end.
    void flush()
    {
        if (onAir_.frame)
            handBack({std::move(onAir_.frame), bmdOutputFrameFlushed});
        for (auto& [time, frame] : std::exchange(waiting_, {}))
            handBack({std::move(frame), bmdOutputFrameFlushed});
        if (std::exchange(status_.playing, false))
            handBack({});
    }

    // Only queues, since the caller holds the mutex; the callback itself is left to the card's
    // thread.
    void handBack(Completion completion)
    {
        completions_.push_back(std::move(completion));
        changed_.notify_all();
    }

    /// The completion stays in the queue until its callback has returned.
    void deliverFirst(std::unique_lock<std::mutex>& lock)
    {
        Completion completion = std::move(completions_.front());
        const bool isFrame = completion.frame != nullptr;
        // Set before unlocking, so that SetScheduledFrameCompletionCallback() can tell that this
        // callback is in use.
        IDeckLinkVideoOutputCallback* callback = calling_ = callback_;
        lock.unlock();
        if (callback && isFrame)
            callback->ScheduledFrameCompleted(completion.frame.get(), completion.result);
        else if (callback)
            callback->ScheduledPlaybackHasStopped();
        // Releases the frame while unlocked, as that may run its owner's code, and before the
        // counters change: whoever sees `framesHeld` fall knows that the reference is gone.
        completion.frame.reset();
        lock.lock();
        calling_ = nullptr;
        status_.framesHeld -= isFrame;
        completions_.pop_front();
        changed_.notify_all();
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        while (!ending_) {
            catchUp();
            // One completion per turn, with a catch-up between them, so periods keep being
            // accounted for when callbacks pile up.
            if (!completions_.empty()) {
                deliverFirst(lock);
            } else if (status_.playing && !options_.manualClock) {
                // Counted from the start, so errors do not add up: 2000 units at scale 25000 are
                // due 0.08 s after it. Rounding up avoids waking just before the period begins.
                const std::chrono::duration<double> due(double(nextPeriod_ - startTime_) / mode_->timeScale);
                changed_.wait_until(lock, startedAt_ + std::chrono::ceil<Clock::duration>(due));
            } else {
                // With no period to wait for, only a notification can bring work.
                changed_.wait(lock);
            }
        }
    }

    const SimulatedCardOptions options_;

    // Guards the members below except the thread. It is not recursive, hence the unlocking before
    // callbacks and the clock hook.
    std::mutex mutex_;
    // Shared by the card's thread and by callers waiting on it, so it takes notify_all() to be
    // sure of waking the right one.
    std::condition_variable changed_;
    bool connected_ = true;
    bool ending_ = false;
    std::vector<BMDDisplayMode> refusedModes_;
    const SimulatedMode* mode_ = nullptr; ///< Null while the output is disabled.
    // Borrowed without a reference; its owner must clear it before it goes.
    IDeckLinkVideoOutputCallback* callback_ = nullptr;
    // The callback now running on the card's thread, or null.
    IDeckLinkVideoOutputCallback* calling_ = nullptr;

    Clock::time_point startedAt_;
    BMDTimeValue startTime_ = 0;
    BMDTimeValue manualTime_ = 0;
    // The start of the first period not yet begun, in the mode's time scale like the two times
    // above.
    BMDTimeValue nextPeriod_ = 0;
    // By display time in the mode's scale. Frames with equal times keep their order of scheduling,
    // so the last one scheduled is shown.
    std::multimap<BMDTimeValue, ComPtr<IDeckLinkVideoFrame>> waiting_;
    Completion onAir_;
    std::deque<Completion> completions_;

    SimulatedCardStatus status_;
    std::deque<DisplayedFrame> displayed_;
    std::vector<BMDTimeValue> scheduledTimes_;

    // Must stay the last member: the thread starts at once and uses the others, which have to be
    // constructed by then.
    std::thread thread_{[this] { run(); }};
};

} // namespace

ComPtr<SimulatedCard> makeSimulatedCard(SimulatedCardOptions options)
{
    return makeComObject<Card>(std::move(options));
}

#endif

} // namespace Tollerwyn::Platform
