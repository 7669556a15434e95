#pragma once

#include "base/thread_factory.h"
#include "engine/source/libraries/decklink/card_description.h"
#include "engine/source/libraries/decklink/card_preroll.h"
#include "engine/source/libraries/decklink/decklink_output_worker.h"
#include "engine/source/output/video_output.h"

namespace Tollerwyn::Video {

/// Shows the video on one card: a still while the transport stands, scheduled playback while it runs.
///
/// Transport events become tasks for a handler thread, since they arrive on the host's audio thread and drawing is
/// slow. The base class's change lock is held while a change waits for that thread, and so for the card's completions;
/// neither of those threads takes it, nor the manager's locks, nor the clock's listener lock. The queue lock is taken
/// under the listener lock, and nothing is called under it.
class DeckLinkVideoOutput final : public VideoOutput, private ITimeEventListener {
public:
    /// Null for a device that has no video output.
    static IPtr<DeckLinkVideoOutput> create(IDeckLink& device, DeckLinkOutputWorker& worker);

    DeckLinkVideoOutput(IDeckLink& device, ComPtr<IDeckLinkOutput> deviceOutput, DeckLinkOutputWorker& worker);
    ~DeckLinkVideoOutput() override;

    IDeckLink* device() const { return device_.get(); }

    void setSource(IOutputManager* manager) override;
    /// The worker is fixed.
    void setSink(IOutputSink*) override {}
    double getExtraDelay() override { return scheduler_->latencyMilliseconds(); }
    bool requestRedraw() override;

private:
    using Task = std::function<void()>;

    bool initialize();
    void leaveOutWhatCannotBeRendered();
    void followProvider(IFrameProvider* provider);

    // Under the change lock.
    bool canSetEnabled(bool enabled) override;
    bool canSelectMode(const DisplayMode& record) override;
    bool canSetColourDescription(const ColorCodes* codes) override;
    bool enableCard(const DeckLinkModeInfo* mode);
    void stopAndWait();
    bool resume();

    void onTimeEvent(const TimeEvent& event) override;
    // Under the queue lock.
    void acceptEvent(const TimeEvent& event);
    void queueEvent(const TimeEvent& event);
    /// `cutsAPreroll` for an event that a start's preroll must not hold up.
    void queue(Task task, bool cutsAPreroll = false);

    // On the handler thread.
    void runTasks();
    void handleEvent(const TimeEvent& event);
    bool isLatest(const TimeEvent& event, const uint64_t& latestSerial);
    void onLocate(const TimeEvent& event);
    void onStart(const TimeEvent& event);
    void onRunning(const TimeEvent& event);
    void onStop(const TimeEvent& event);
    /// For the start of that serial.
    void preloadFrames(double position, uint64_t serial);
    void schedulePrerollFrame(double position, int32_t index, ComPtr<DeckLinkMemoryFrame> drawn);
    bool hasSomethingCome();
    bool isCurrentStart(uint64_t start);
    void showStillFrame(double position, uint64_t serial);
    void queuePrerollPicture(uint64_t still);
    void drawPrerollPicture(uint64_t still);
    bool drawPrerollPictureAt(size_t index);
    ComPtr<DeckLinkMemoryFrame> makeFrame() const;

    const ComPtr<IDeckLink> device_;
    const ComPtr<IDeckLinkOutput> deviceOutput_;
    DeckLinkOutputWorker& worker_; ///< The base class holds it.
    CardDescription card_;         ///< Only the modes that can be rendered, once initialised.
    const ComPtr<DeckLinkPlaybackScheduler> scheduler_;
    IFrameProvider* provider_ = nullptr;
    /// Changes only while the handler thread has nothing to do and the card holds no frame.
    const DeckLinkModeInfo* selectedMode_ = nullptr;
    /// Of the latest event that the handler thread took. Its own.
    double lastPosition_ = 0;
    uint64_t lastSerial_ = 0;

    CardPreroll preroll_; ///< The handler thread's own.

    std::mutex queueLock_;
    std::condition_variable queueChanged_;
    struct Queued {
        Task task;
        bool cutsAPreroll = false;
    };
    std::deque<Queued> tasks_;
    bool accepting_ = false; ///< Whether events become tasks. The transport's state is followed regardless.
    bool ending_ = false;
    bool running_ = false;
    TimeEvent storedEvent_;
    uint64_t locateSerial_ = 0;
    uint64_t startSerial_ = 0;

    std::unique_ptr<Base::Thread::WorkerThread> handler_;
};

} // namespace Tollerwyn::Video
