#pragma once

#include "base/failure_log.h"
#include "engine/source/libraries/decklink/driver_object.h"

#include <condition_variable>
#include <mutex>

namespace Tollerwyn::Video {

/// Draws into the card's frames. After a failure the frame holds what it held.
struct IDeckLinkFrameRenderer {
    /// The picture that is due at a time of the millisecond timer, with the output's offset.
    virtual bool renderScheduledFrame(double systemTime, IDeckLinkVideoFrame& frame) = 0;
    /// The picture at a timeline position, as a still of the change of the transport with that serial.
    virtual bool renderStillFrame(double position, uint64_t serial, IDeckLinkVideoFrame& frame) = 0;
    /// The same with the output's offset.
    virtual bool renderPrerollFrame(double position, IDeckLinkVideoFrame& frame) = 0;

protected:
    ~IDeckLinkFrameRenderer() = default;
};

/// Keeps a card supplied: each frame that it hands back is drawn again and scheduled ahead of its clock.
///
/// One thread at a time may call the operations that change it. It holds no lock while it draws or waits for the card.
class DeckLinkPlaybackScheduler final : public DriverObject<IDeckLinkVideoOutputCallback> {
public:
    /// Becomes the output's completion callback. Both references must stay valid until detach() has returned.
    DeckLinkPlaybackScheduler(IDeckLinkOutput& output, int64_t minimumPreroll, IDeckLinkFrameRenderer& renderer);

    /// Stops and leaves the output. Not left to the destructor, since a driver may hold a reference to its callback.
    void detach();

    /// Only while stopped. Both must be positive.
    HRESULT setFrameRate(BMDTimeValue frameDuration, BMDTimeScale timeScale);
    /// Prerolls a frame. The times are in seconds from the start of playback. While playing, only in a kept slot.
    HRESULT scheduleFrame(IDeckLinkVideoFrame* frame, double displayTime, double duration);
    /// Keeps the next slots for frames of the preroll that are scheduled once the card plays: its own frames take the
    /// slots after them.
    void keepSlots(int32_t count);
    /// Starts the card's clock at the first prerolled frame, wherever the transport is. S_FALSE if it is playing
    /// already, or nothing was prerolled.
    HRESULT startPlayback();
    /// Returns when the card has handed back every frame. S_FALSE if it was not playing.
    HRESULT stopPlayback();

    // Any thread may ask these.
    int32_t prerollCount() const { return prerollCount_; }
    bool isPlaying();
    /// Both are 0 until there is a frame rate.
    double frameSeconds();
    double latencyMilliseconds() { return (prerollCount_ - 1) * frameSeconds() * 1000; }

    HRESULT ScheduledFrameCompleted(IDeckLinkVideoFrame* frame, BMDOutputFrameCompletionResult result) override;
    HRESULT ScheduledPlaybackHasStopped() override { return S_OK; }

private:
    /// The card's clock and the millisecond timer at one moment.
    struct ClockReading {
        BMDTimeValue streamTime;
        double systemTime;
    };

    bool reschedule(IDeckLinkVideoFrame& frame);
    ClockReading readClocks(BMDTimeScale timeScale);
    void countDown();

    IDeckLinkOutput& output_;
    IDeckLinkFrameRenderer& renderer_;
    const int32_t prerollCount_;
    FailureLog drawFailures_{"The card's drawing"};

    /// Held while a frame goes back to the card, so that none does once a stop has cleared `playing_`.
    std::mutex mutex_;
    std::condition_variable allBack_;
    BMDTimeValue frameDuration_ = 0;
    BMDTimeScale timeScale_ = 0;
    BMDTimeValue nextDisplayTime_ = 0;
    int32_t outstanding_ = 0;
    bool playing_ = false;
};

} // namespace Tollerwyn::Video
