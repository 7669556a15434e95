#include "engine/source/libraries/decklink/decklink_video_output.h"

#include "base/failure_log.h"
#include "base/log.h"
#include "base/text_conversion.h"

#include <algorithm>
#include <utility>

namespace Tollerwyn::Video {

namespace {

/// A task that throws is dropped, and the next one runs as it would have.
constinit FailureLog taskFailures{"The card's output"};

} // namespace

IPtr<DeckLinkVideoOutput> DeckLinkVideoOutput::create(IDeckLink& device, DeckLinkOutputWorker& worker)
{
    auto deviceOutput = ComPtr(&device).as<IDeckLinkOutput>();
    if (!deviceOutput)
        return nullptr;
    auto output = makeObject<DeckLinkVideoOutput>(device, std::move(deviceOutput), worker);
    return output->initialize() ? output : nullptr;
}

DeckLinkVideoOutput::DeckLinkVideoOutput(IDeckLink& device, ComPtr<IDeckLinkOutput> deviceOutput,
                                         DeckLinkOutputWorker& worker)
    : VideoOutput(&worker, OutputKind::DeckLink), device_(&device), deviceOutput_(std::move(deviceOutput)),
      worker_(worker), card_(describeCard(device, *deviceOutput_)),
      scheduler_(makeComObject<DeckLinkPlaybackScheduler>(*deviceOutput_, card_.minimumPreroll, worker))
{}

DeckLinkVideoOutput::~DeckLinkVideoOutput()
{
    followProvider(nullptr);
    {
        const std::lock_guard lock(queueLock_);
        ending_ = true;
    }
    queueChanged_.notify_one();
    if (handler_)
        handler_->join();
    scheduler_->detach();
}

bool DeckLinkVideoOutput::initialize()
{
    handler_ = Base::Thread::ThreadFactory::createThread("Video DLTimeEvent Handler", [this] { runTasks(); });
    if (!handler_)
        return false;
    handler_->start();

    setName(card_.name);
    leaveOutWhatCannotBeRendered();
    for (const DeckLinkModeInfo& mode : card_.modes)
        addMode(mode.record());
    // The preferred mode may have been left out for its pixel format; the same mode in another one comes closest.
    const auto preferred =
        std::ranges::find(card_.modes, static_cast<BMDDisplayMode>(std::bit_cast<GUID>(card_.preferredMode).Data1),
                          &DeckLinkModeInfo::displayMode);
    const Uid fallback = deckLinkModeId(bmdModeHD1080i6000, bmdFormat8BitYUV);
    if (selectMode(&card_.preferredMode))
        return true;
    if (preferred != card_.modes.end()) {
        const Uid sameMode = preferred->record().key;
        if (selectMode(&sameMode))
            return true;
    }
    selectMode(&fallback);
    return true;
}

/// Without compute shaders, for one, nothing may make 10-bit pictures, and the card would show black.
void DeckLinkVideoOutput::leaveOutWhatCannotBeRendered()
{
    std::vector<std::pair<BMDPixelFormat, bool>> formats;
    std::erase_if(card_.modes, [&](const DeckLinkModeInfo& mode) {
        auto known = std::ranges::find(formats, mode.pixelFormat, &std::pair<BMDPixelFormat, bool>::first);
        if (known == formats.end()) {
            known = formats.insert(formats.end(), {mode.pixelFormat, worker_.canProduce(mode.hostFormat, mode.size)});
            if (!known->second) {
                const auto code = static_cast<uint32_t>(mode.pixelFormat);
                MORVELT_LOG(LogLevel::Info,
                            "The card \"%s\" offers no modes in '%c%c%c%c' here: nothing can make its pictures\n",
                            wideToUtf8(card_.name).c_str(), static_cast<char>(code >> 24),
                            static_cast<char>(code >> 16), static_cast<char>(code >> 8), static_cast<char>(code));
            }
        }
        return !known->second;
    });
}

void DeckLinkVideoOutput::setSource(IOutputManager* manager)
{
    VideoOutput::setSource(manager);
    followProvider(manager ? manager->getFrameProvider() : nullptr);
}

void DeckLinkVideoOutput::followProvider(IFrameProvider* provider)
{
    if (provider == provider_)
        return;
    worker_.setSampleSource(provider);
    if (provider_)
        provider_->removeListener(this);
    provider_ = provider;
    if (provider_)
        provider_->addListener(this);
}

bool DeckLinkVideoOutput::requestRedraw()
{
    const std::lock_guard lock(queueLock_);
    if (accepting_) {
        queue([this] {
            if (!scheduler_->isPlaying())
                showStillFrame(lastPosition_, lastSerial_);
        });
    }
    return true;
}

bool DeckLinkVideoOutput::canSetEnabled(bool enabled)
{
    if (!enabled)
        stopAndWait();
    else if (enableCard(selectedMode_))
        resume();
    else
        return false;
    return true;
}

bool DeckLinkVideoOutput::canSelectMode(const DisplayMode& record)
{
    const auto mode =
        std::ranges::find(card_.modes, record.key, [](const DeckLinkModeInfo& info) { return info.record().key; });
    if (mode == card_.modes.end())
        return false;
    MORVELT_LOG(LogLevel::Debug, "DeckLink REENABLE OUTPUT STOP\n");
    stopAndWait();

    if (!enableCard(&*mode)) {
        if (isEnabled()) {
            enableCard(selectedMode_);
            resume();
            requestRedraw();
        }
        return false;
    }
    // A disabled output only wanted to know that the card would take the mode.
    if (!isEnabled())
        deviceOutput_->DisableVideoOutput();
    selectedMode_ = &*mode;
    scheduler_->setFrameRate(mode->frameDuration, mode->timeScale);
    worker_.setFormat(mode->hostFormat, mode->size);
    if (IOutputManager* manager = source())
        manager->notifyOffsetChanged(*this);
    if (isEnabled()) {
        if (resume())
            MORVELT_LOG(LogLevel::Debug, "DeckLink REENABLE OUTPUT START\n");
        else
            MORVELT_LOG(LogLevel::Debug, "DeckLink REENABLE OUTPUT already stopped\n");
    }
    return true;
}

/// The pictures of the card follow at once, and the preroll drawn ahead is drawn again.
bool DeckLinkVideoOutput::canSetColourDescription(const ColorCodes* codes)
{
    if (!VideoOutput::canSetColourDescription(codes))
        return false;
    requestRedraw();
    return true;
}

bool DeckLinkVideoOutput::enableCard(const DeckLinkModeInfo* mode)
{
    return mode && SUCCEEDED(deviceOutput_->EnableVideoOutput(mode->displayMode, bmdVideoOutputFlagDefault));
}

void DeckLinkVideoOutput::stopAndWait()
{
    Base::Thread::ThreadSemaphore stopped;
    {
        const std::lock_guard lock(queueLock_);
        accepting_ = false;
        // Callers take turns, so nobody is waiting for any of these.
        tasks_.clear();
        queue([&] {
            scheduler_->stopPlayback();
            deviceOutput_->DisableVideoOutput();
            preroll_.clear();
            stopped.release();
        });
    }
    stopped.wait();
}

/// Catches up with the transport, and answers whether that runs.
bool DeckLinkVideoOutput::resume()
{
    const std::lock_guard lock(queueLock_);
    accepting_ = true;
    if (running_) {
        // Whatever has moved the serial on since the start, such as a loop, this is where the card starts.
        startSerial_ = storedEvent_.state.serial;
        queueEvent({TimeEventType::Start, storedEvent_.state});
    }
    if (!running_ || storedEvent_.type == TimeEventType::FirstTick)
        queueEvent(storedEvent_);
    return running_;
}

void DeckLinkVideoOutput::onTimeEvent(const TimeEvent& event)
{
    using enum TimeEventType;
    const std::lock_guard lock(queueLock_);
    // An output that arrived during play has missed the start.
    if (accepting_ && !running_ && (event.type == FirstTick || event.type == Tick)) {
        acceptEvent({Start, event.state});
        if (event.type == Tick)
            acceptEvent({FirstTick, event.state});
    }
    acceptEvent(event);
}

void DeckLinkVideoOutput::acceptEvent(const TimeEvent& event)
{
    using enum TimeEventType;
    storedEvent_.state = event.state;
    if (event.type != Tick && event.type != Refresh)
        storedEvent_.type = event.type;
    if (event.type == Locate)
        locateSerial_ = event.state.serial;
    if (event.type == Start || event.type == Stop) {
        running_ = event.type == Start;
        startSerial_ = event.state.serial;
    }
    if (accepting_)
        queueEvent(event);
}

void DeckLinkVideoOutput::queueEvent(const TimeEvent& event)
{
    using enum TimeEventType;
    const bool cutsAPreroll =
        event.type == FirstTick || event.type == Start || event.type == Stop || event.type == Locate;
    queue([this, event] { handleEvent(event); }, cutsAPreroll);
}

void DeckLinkVideoOutput::queue(Task task, bool cutsAPreroll)
{
    tasks_.push_back({std::move(task), cutsAPreroll});
    queueChanged_.notify_one();
}

void DeckLinkVideoOutput::runTasks()
{
    for (;;) {
        std::unique_lock lock(queueLock_);
        queueChanged_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
        if (ending_)
            return;
        const Task task = std::move(tasks_.front().task);
        tasks_.pop_front();
        lock.unlock();
        guardedAndLogged(taskFailures, "a task", task);
    }
}

void DeckLinkVideoOutput::handleEvent(const TimeEvent& event)
{
    lastPosition_ = event.state.position;
    lastSerial_ = event.state.serial;
    switch (event.type) {
    case TimeEventType::Locate:
        return onLocate(event);
    case TimeEventType::Start:
        return onStart(event);
    case TimeEventType::FirstTick:
        return onRunning(event);
    case TimeEventType::Stop:
        return onStop(event);
    case TimeEventType::Refresh:
        return showStillFrame(event.state.position, event.state.serial);
    case TimeEventType::None:
    case TimeEventType::Tick:
        return;
    }
}

bool DeckLinkVideoOutput::isLatest(const TimeEvent& event, const uint64_t& latestSerial)
{
    const std::lock_guard lock(queueLock_);
    return event.state.serial == latestSerial;
}

void DeckLinkVideoOutput::onLocate(const TimeEvent& event)
{
    MORVELT_LOG(LogLevel::Debug, "DeckLink ON LOCATE\n");
    if (!isLatest(event, locateSerial_))
        return;
    showStillFrame(event.state.position, event.state.serial);
    MORVELT_LOG(LogLevel::Debug, "DeckLink LOCATED\n");
}

void DeckLinkVideoOutput::onStart(const TimeEvent& event)
{
    MORVELT_LOG(LogLevel::Debug, "DeckLink ON START\n");
    if (!isLatest(event, startSerial_))
        return;
    // A start need not follow a stop, and two prerolls must not share the card.
    scheduler_->stopPlayback();
    preloadFrames(event.state.position, event.state.serial);
    MORVELT_LOG(LogLevel::Debug, "DeckLink STARTED\n");
}

void DeckLinkVideoOutput::onRunning(const TimeEvent&)
{
    MORVELT_LOG(LogLevel::Debug, "DeckLink ON RUNNING\n");
    const std::optional<CardPreroll::Left> left = preroll_.takeLeft();
    if (scheduler_->startPlayback() != S_OK)
        return;
    MORVELT_LOG(LogLevel::Debug, "DeckLink RUNNING\n");
    for (int32_t index = left ? left->first : scheduler_->prerollCount();
         index < scheduler_->prerollCount() && isCurrentStart(left->serial); ++index)
        schedulePrerollFrame(left->position, index, nullptr);
}

/// Whether no stop or other start has come since that start, whose frames the card would then hand back. A locate may
/// have come: the card needs every frame of its preroll all the same, or it would play on with fewer for as long as it
/// runs, and shows the start's pictures in their slots until its own reach the new place, as after a preroll drawn
/// in full.
bool DeckLinkVideoOutput::isCurrentStart(uint64_t start)
{
    const std::lock_guard lock(queueLock_);
    return startSerial_ == start;
}

void DeckLinkVideoOutput::onStop(const TimeEvent& event)
{
    MORVELT_LOG(LogLevel::Debug, "DeckLink ON STOP\n");
    if (scheduler_->stopPlayback() == S_OK)
        showStillFrame(event.state.position, event.state.serial);
    MORVELT_LOG(LogLevel::Debug, "DeckLink STOPPED\n");
}

/// A host's transport often ticks as it starts from a stop, and the card starts with the first tick: a card that drew
/// the rest of the still's preroll first would start behind the transport, and then pass over as many frames to catch
/// up. So once the tick has come, the frames not drawn ahead keep their slots and are drawn while the card runs; the
/// first is needed to start.
void DeckLinkVideoOutput::preloadFrames(double position, uint64_t serial)
{
    MORVELT_LOG(LogLevel::Debug, "DeckLink PRELOAD FRAMES\n");
    preroll_.forgetLeft();
    std::vector<ComPtr<DeckLinkMemoryFrame>> drawn = preroll_.takeFor(position, worker_.getMilliSecondOffset());
    const bool followsTheStill = !drawn.empty();
    drawn.resize(static_cast<size_t>(scheduler_->prerollCount()));
    for (int32_t index = 0; std::cmp_less(index, drawn.size()); ++index) {
        if (!drawn[index] && index > 0 && followsTheStill && hasSomethingCome()) {
            scheduler_->keepSlots(scheduler_->prerollCount() - index);
            preroll_.leave({position, serial, index});
            return;
        }
        schedulePrerollFrame(position, index, std::move(drawn[index]));
    }
}

/// Draws the frame unless it has been drawn ahead.
void DeckLinkVideoOutput::schedulePrerollFrame(double position, int32_t index, ComPtr<DeckLinkMemoryFrame> drawn)
{
    const double duration = scheduler_->frameSeconds();
    const bool isDrawn = static_cast<bool>(drawn);
    const ComPtr<DeckLinkMemoryFrame> frame = isDrawn ? std::move(drawn) : makeFrame();
    if (!frame)
        return;
    if (!isDrawn)
        worker_.renderPrerollFrame(position + index * duration, *frame);
    scheduler_->scheduleFrame(frame.get(), index * duration, duration);
}

/// Whether an event waits behind the running task that the rest of a preroll would hold up: the first tick, or whatever
/// ends the start. A redraw, say, does not: a host may tick only once the card holds its preroll.
bool DeckLinkVideoOutput::hasSomethingCome()
{
    const std::lock_guard lock(queueLock_);
    return std::ranges::any_of(tasks_, &Queued::cutsAPreroll);
}

/// The still carries the serial of the change that brought its place. One that the transport has left since, whose
/// events are still queued, must not pass for a still of the newer place: the slot reader would take it for one that
/// has its own frame, and give the other outputs no picture of the places before.
void DeckLinkVideoOutput::showStillFrame(double position, uint64_t serial)
{
    const uint64_t still = preroll_.followStill(position, worker_.getMilliSecondOffset(), scheduler_->prerollCount());
    if (const auto frame = makeFrame(); frame && worker_.renderStillFrame(position, serial, *frame))
        deviceOutput_->DisplayVideoFrameSync(frame.get());
    queuePrerollPicture(still);
}

/// One picture a task, so that an event that comes meanwhile waits for one at most.
void DeckLinkVideoOutput::queuePrerollPicture(uint64_t still)
{
    const std::lock_guard lock(queueLock_);
    if (accepting_ && !running_)
        queue([this, still] { drawPrerollPicture(still); });
}

/// The first picture comes last, and at once when something else has come meanwhile: it is of the still's frame, and
/// the renderer then holds that, as it would have without a preroll, for a still that does not come in time.
void DeckLinkVideoOutput::drawPrerollPicture(uint64_t still)
{
    if (preroll_.ahead(still) != CardPreroll::Ahead::AfterTheStill)
        return;
    const size_t next = preroll_.next();
    if (!drawPrerollPictureAt(next) || next == 0)
        return;
    bool cutShort = false;
    {
        // What has come, a start among it, goes first; the start draws what is missing itself.
        const std::lock_guard lock(queueLock_);
        cutShort = running_ || !tasks_.empty();
    }
    if (cutShort)
        drawPrerollPictureAt(0);
    else
        queuePrerollPicture(still);
}

bool DeckLinkVideoOutput::drawPrerollPictureAt(size_t index)
{
    const auto frame = makeFrame();
    if (!frame || !worker_.renderPrerollFrame(preroll_.positionOf(index, scheduler_->frameSeconds()), *frame))
        return false;
    preroll_.keep(index, frame);
    return true;
}

ComPtr<DeckLinkMemoryFrame> DeckLinkVideoOutput::makeFrame() const
{
    auto frame = makeComObject<DeckLinkMemoryFrame>(selectedMode_->size, selectedMode_->pixelFormat);
    return frame->hasBuffer() ? frame : nullptr;
}

} // namespace Tollerwyn::Video
