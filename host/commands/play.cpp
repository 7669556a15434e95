#include "host/card_output.h"
#include "host/card_tally.h"
#include "host/commands/commands.h"
#include "host/console.h"
#include "host/place_answer.h"
#include "host/player.h"
#include "host/thumbnails/decode_check.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace Tollerwyn::Host {

namespace {

using namespace std::chrono_literals;

/// Counts the different video frames in the pictures.
class ShownFrames {
public:
    void observe(std::optional<int64_t> frameTime)
    {
        const std::lock_guard lock(mutex_);
        if (frameTime)
            times_.insert(*frameTime);
    }

    int64_t count()
    {
        const std::lock_guard lock(mutex_);
        return std::ssize(times_);
    }

private:
    std::mutex mutex_;
    std::set<int64_t> times_;
};

/// The number of the frame in the picture last presented, which the transport's position runs ahead of.
class PictureShown {
public:
    PictureShown(const VideoStream& video, FrameRange range) : video_(video), range_(range) {}

    /// On the presenting thread. A picture drawn again, because its successor was late, keeps its number. Just before
    /// a frame's end the module shows the next frame already: a new picture at the place of the frame shown is that
    /// one's neighbour, later or earlier as its time is.
    void observe(const Presented& presented)
    {
        if (!presented.frameTime || frameTime_ == presented.frameTime)
            return;
        int64_t frame = video_.frameAt(presented.transport.secondPosition);
        if (frameTime_ && frame == frame_)
            frame += *presented.frameTime > *frameTime_ ? 1 : -1;
        frameTime_ = presented.frameTime;
        frame_ = std::clamp(frame, range_.first, range_.end - 1);
    }

    /// -1 before the first picture.
    int64_t frame() const { return frame_; }

private:
    const VideoStream& video_;
    const FrameRange range_;
    std::optional<int64_t> frameTime_;
    std::atomic<int64_t> frame_{-1};
};

/// Whether the file has changed since it was opened: a player that read on would show what is no longer there. Looks
/// at most every 100 ms.
class FileWatch {
public:
    explicit FileWatch(const MediaFile& file) : file_(file) {}

    bool hasChanged()
    {
        const auto now = std::chrono::steady_clock::now();
        if (!changed_ && now >= nextLook_) {
            nextLook_ = now + 100ms;
            changed_ = file_.hasChanged();
        }
        return changed_;
    }

private:
    const MediaFile& file_;
    std::chrono::steady_clock::time_point nextLook_;
    bool changed_ = false;
};

/// Turns what the user does into transport commands, within a range of frames.
class Controls {
public:
    /// At the end of the range the player stops on its last frame if `holdsAtEnd`.
    Controls(const Player& player, PlayerView& view, const VideoStream& video, FrameRange range, bool holdsAtEnd)
        : player_(player), transport_(player.context().transport()), view_(view), video_(video), range_(range),
          holdsAtEnd_(holdsAtEnd)
    {}

    int64_t frame() const { return std::min(video_.frameAt(transport_.position()), range_.end - 1); }

    /// False once the window is closed, or the range has played to its end and is not held there.
    bool follow(const std::vector<WindowEvent>& events)
    {
        for (const WindowEvent& event : events) {
            if (event.type == WindowEvent::Type::Close)
                return false;
            handle(event);
        }
        if (!transport_.isRunning() || transport_.position() < endTimeOf(video_, range_))
            return true;
        if (holdsAtEnd_)
            stopAt(range_.end - 1);
        return holdsAtEnd_;
    }

private:
    void handle(const WindowEvent& event)
    {
        using enum WindowEvent::Type;
        if (event.type == Resize) {
            view_.resize(event.size);
        } else if (event.type == Space && !transport_.isRunning()) {
            transport_.start();
        } else if (event.type == Space) {
            stopAt(frame());
        } else if (event.type == Left || event.type == Right) {
            stopAt(frame() + (event.type == Left ? -1 : 1));
        } else if (event.type == Drag) {
            transport_.stop();
            player_.control().setMode(PlaybackMode::Scrubbing);
            stopAt(range_.first + static_cast<int64_t>(event.place * static_cast<double>(range_.count())));
        } else if (event.type == DragEnd) {
            player_.control().setMode(PlaybackMode::Normal);
        }
    }

    void stopAt(int64_t frame)
    {
        transport_.stop();
        transport_.locate(video_.timeOf(std::clamp(frame, range_.first, range_.end - 1)));
    }

    const Player& player_;
    Transport& transport_;
    PlayerView& view_;
    const VideoStream& video_;
    FrameRange range_;
    bool holdsAtEnd_;
};

/// As a user would, waits for the first picture before pressing play, and takes a moment to press it. Before the video
/// starts, that picture is black, and so it is where the first frame cannot be decoded: play then keeps to the
/// transport's time from the start, and those frames count as not shown.
void cueUp(Transport& transport, PlaceAnswer& answer, double position, const DecodeCheck& check,
           const std::function<void()>& pause)
{
    constexpr auto kPressingPlay = 200ms;
    transport.locate(position);
    // Only for a player that draws nothing at all.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!answer.hasAnswered(position) && std::chrono::steady_clock::now() < deadline && !check.failedOnEvery() &&
           !wasInterrupted())
        pause();
    for (const auto pressed = std::chrono::steady_clock::now() + kPressingPlay;
         std::chrono::steady_clock::now() < pressed && !wasInterrupted();)
        pause();
}

/// What the card made of the range.
struct CardOutcome {
    std::string mode;
    CardCounts counts;
};

/// What became of the frames.
struct Outcome {
    int64_t shown = 0;
    std::optional<CardOutcome> card;
    /// The frames of the range whose time had come when play ended: all of them, unless it was cancelled.
    int64_t due = 0;
};

/// Of the range, the frames whose time has come at that position of the transport.
int64_t framesDueAt(const VideoStream& video, FrameRange range, double position)
{
    if (position < video.timeOf(range.first))
        return 0;
    return std::clamp(video.frameAt(position) + 1, range.first, range.end) - range.first;
}

/// All of the range, or if play ended early, what had come due by then: nothing, if it had not started.
int64_t framesDue(const VideoStream& video, FrameRange range, Transport& transport, bool started, bool endedEarly)
{
    if (!endedEarly)
        return range.count();
    return started ? framesDueAt(video, range, transport.position()) : 0;
}

/// Presses play, unless the user has cancelled meanwhile. Answers whether it did.
bool startUnlessCancelled(Transport& transport)
{
    if (wasInterrupted())
        return false;
    transport.start();
    return true;
}

Outcome playInWindow(const Player& player, const VideoStream& video, FrameRange range, const PlayOptions& options,
                     const DecodeCheck& check, FileWatch& input)
{
    const std::unique_ptr<Window> window =
        options.headless ? std::make_unique<Window>(video.displaySize) : openScreenWindow(video.displaySize);
    if (!window && wasInterrupted())
        throw std::runtime_error("cancelled");
    if (!window)
        throw std::runtime_error("there is no display to play on; try --headless");

    Transport& transport = player.context().transport();
    ShownFrames shown;
    PictureShown picture(video, range);
    PlaceAnswer answer;
    PlayerView view(player, *window, [&](const Presented& presented) {
        shown.observe(presented.frameTime);
        picture.observe(presented);
        answer.observe(presented.transport);
    });
    // A window on the screen stays until it is closed; one that nobody sees ends with the range.
    Controls controls(player, view, video, range, !options.headless);
    cueUp(transport, answer, std::min(video.timeOf(range.first), options.range.from), check,
          [&] { window->waitForEvents(2ms); });
    const bool started = startUnlessCancelled(transport);
    const auto goesOn = [&] { return !wasInterrupted() && !input.hasChanged(); };
    for (int64_t titled = -1; goesOn() && controls.follow(window->waitForEvents(5ms));) {
        if (const int64_t frame = picture.frame(); frame >= 0 && std::exchange(titled, frame) != frame)
            window->setTitle("Morvelt - frame " + std::to_string(titled));
    }
    const int64_t due = framesDue(video, range, transport, started, !goesOn());
    transport.stop();
    return {std::min(shown.count(), due), std::nullopt, due};
}

Outcome playOnCard(const Application& application, const Player& player, const VideoStream& video, FrameRange range,
                   const PlayOptions& options, const DecodeCheck& check, FileWatch& input)
{
    const auto pause = [] { std::this_thread::sleep_for(2ms); };
    Transport& transport = application.context().transport();
    const double start = std::min(video.timeOf(range.first), options.range.from);
    PlaceAnswer cued;
    CardTally tally;
    // The pictures drawn while the transport runs are those of the preroll and of play; stills are not counted.
    const CardOutput output(application, player, {options.mode, video.displaySize, video.frameRate},
                            [&](const FrameRef& frame, std::optional<int64_t> frameTime) {
                                if (frame.running)
                                    tally.observe(frame.secondPosition, frameTime);
                                else
                                    cued.observe(frame);
                            });
    cueUp(transport, cued, start, check, pause);
    const bool started = startUnlessCancelled(transport);
    const auto goesOn = [&] { return !wasInterrupted() && !input.hasChanged(); };
    while (goesOn() && transport.position() < endTimeOf(video, range))
        pause();
    // The card shows each frame when it is due, so by now it has begun the slot of the last one that came due.
    const int64_t due = framesDue(video, range, transport, started, !goesOn());
    const Platform::SimulatedMode mode = output.shownMode();
    std::vector<CardSlotOut> wentOut;
    for (const Platform::DisplayedFrame& shown : output.card().displayed()) {
        if (shown.time && shown.scheduledTime)
            wentOut.push_back({*shown.time / mode.frameDuration, *shown.scheduledTime / mode.frameDuration});
    }
    std::vector<int64_t> scheduled = output.card().scheduledTimes();
    for (int64_t& time : scheduled)
        time /= mode.frameDuration;
    transport.stop();
    const CardCounts counts = tally.count({video.frameRate, range.first, due}, start,
                                          static_cast<double>(mode.frameDuration) / mode.timeScale, wentOut, scheduled);
    return {counts.shown, CardOutcome{output.mode(), counts}, due};
}

/// Counts the frames that came due.
void report(const Outcome& outcome, bool json)
{
    const CardOutcome* card = outcome.card ? &*outcome.card : nullptr;
    if (json) {
        std::printf("{\"expected\": %" PRId64 ", \"shown\": %" PRId64, outcome.due, outcome.shown);
        if (card) {
            const CardCounts& counts = card->counts;
            std::printf(", \"late\": %" PRId64 ", \"dropped\": %" PRId64 ", \"missed\": %" PRId64
                        ", \"no_slot\": %" PRId64 ", \"mode\": \"%s\"",
                        counts.late, counts.dropped, counts.missed, counts.noSlot, card->mode.c_str());
        }
        std::printf("}\n");
    } else if (card) {
        const CardCounts& counts = card->counts;
        std::printf("The card showed %" PRId64 " of %" PRId64 " frames in \"%s\"; %" PRId64 " went out late, %" PRId64
                    " were passed over, %" PRId64 " missed as an earlier picture stayed on, and %" PRId64
                    " had no slot at the card's rate\n",
                    outcome.shown, outcome.due, card->mode.c_str(), counts.late, counts.dropped, counts.missed,
                    counts.noSlot);
    } else {
        std::printf("Shown %" PRId64 " of %" PRId64 " frames\n", outcome.shown, outcome.due);
    }
}

} // namespace

void runPlay(const Application& application, const MediaFile& file, const PlayOptions& options)
{
    const VideoStream video = file.video();
    // The transport may start before the video does; the range holds only its frames.
    const FrameRange range = framesOf(video, {std::max(options.range.from, 0.0), options.range.to});
    noteFragments(video);
    // Only the range is on the timeline, so every frame that shows is one of its frames.
    const double start = video.timeOf(range.first);
    const IPtr<Track> track =
        makeObject<Track>(std::vector<Clip>{{video.handle, start, video.timeOf(range.end), start}});
    Player player(application, video.frameRate);
    player.preferences().setTimeCode(options.timeCode);
    if (options.timeCode)
        sayWhichTimeCode(video, options.json ? stderr : stdout);
    player.addTrack(*track);
    if (options.output == kSimulatedCardOutput && options.mode == kListModes) {
        const CardOutput card(application, player, {});
        if (options.json) {
            std::puts(nlohmann::json(card.modes()).dump(2).c_str());
            return;
        }
        for (const std::string& label : card.modes())
            std::puts(label.c_str());
        return;
    }
    application.context().transport().locate(std::min(start, options.range.from));

    const DecodeCheck check(application, video, range.first, range.end);
    FileWatch input(file);
    const Outcome outcome = options.output == kSimulatedCardOutput
                                ? playOnCard(application, player, video, range, options, check, input)
                                : playInWindow(player, video, range, options, check, input);
    // Frames that did not show in time are the report's business: a slow machine shows fewer of them, and that is no
    // failure of the file. A decoder that failed on each of them is.
    report(outcome, options.json);
    // What was shown until then has been reported; the line that ends the command says why it ended early.
    if (wasInterrupted())
        throw std::runtime_error("cancelled");
    // What was read of it before may no longer be what it holds.
    if (input.hasChanged())
        throw std::runtime_error("the file changed during play");
    if (check.failedOnEvery() && range.count() == 1)
        throw std::runtime_error("frame " + std::to_string(range.first) + " cannot be decoded");
    if (check.failedOnEvery())
        throw std::runtime_error("no frame from " + std::to_string(range.first) + " to " +
                                 std::to_string(range.end - 1) + " can be decoded");
}

} // namespace Tollerwyn::Host
