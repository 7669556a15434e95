#include "host/commands/commands.h"
#include "host/console.h"
#include "host/player.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <set>
#include <utility>

namespace Tollerwyn::Host {

namespace {

using namespace std::chrono_literals;

/// Counts the different video frames that were presented.
class ShownFrames {
public:
    void observe(const Presented& presented)
    {
        const std::lock_guard lock(mutex_);
        if (presented.frameTime)
            times_.insert(*presented.frameTime);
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

/// Turns what the user does into transport commands, within a range of frames.
class Controls {
public:
    Controls(const Player& player, PlayerView& view, const VideoStream& video, FrameRange range)
        : player_(player), transport_(player.context().transport()), view_(view), video_(video), range_(range)
    {}

    int64_t frame() const { return std::min(video_.frameAt(transport_.position()), range_.end - 1); }

    /// False once the window is closed, or the range has played to its end.
    bool follow(const std::vector<WindowEvent>& events)
    {
        for (const WindowEvent& event : events) {
            if (event.type == WindowEvent::Type::Close)
                return false;
            handle(event);
        }
        return !transport_.isRunning() || transport_.position() < video_.timeOf(range_.end);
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
};

/// As a user would, waits for the first picture before pressing play.
void cueUp(Transport& transport, Window& window, ShownFrames& shown, double position)
{
    transport.locate(position);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (shown.count() == 0 && std::chrono::steady_clock::now() < deadline && !wasInterrupted())
        window.waitForEvents(2ms);
}

int64_t playInWindow(const Player& player, const VideoStream& video, FrameRange range, const PlayOptions& options)
{
    const std::unique_ptr<Window> window =
        options.headless ? std::make_unique<Window>(video.displaySize) : openScreenWindow(video.displaySize);
    if (!window)
        throw std::runtime_error("there is no display to play on; try --headless");

    Transport& transport = player.context().transport();
    ShownFrames shown;
    PlayerView view(player, *window, [&](const Presented& presented) { shown.observe(presented); });
    Controls controls(player, view, video, range);
    cueUp(transport, *window, shown, video.timeOf(range.first));
    transport.start();
    for (int64_t titled = -1; !wasInterrupted() && controls.follow(window->waitForEvents(5ms));) {
        if (const int64_t frame = controls.frame(); std::exchange(titled, frame) != frame)
            window->setTitle("Morvelt - frame " + std::to_string(titled));
    }
    transport.stop();
    return shown.count();
}

} // namespace

void runPlay(const Application& application, const MediaFile& file, const PlayOptions& options)
{
    const VideoStream video = file.video();
    const FrameRange range = framesOf(video, options.range);
    // Only the range is on the timeline, so every frame that shows is one of its frames.
    const double start = video.timeOf(range.first);
    const IPtr<Track> track =
        makeObject<Track>(std::vector<Clip>{{video.handle, start, video.timeOf(range.end), start}});
    Player player(application, video.frameRate);
    player.preferences().setTimeCode(options.timeCode);
    player.addTrack(*track);
    application.context().transport().locate(start);

    const int64_t shown = playInWindow(player, video, range, options);
    if (shown == 0 && !wasInterrupted())
        throw std::runtime_error("its video cannot be decoded");
    if (options.json)
        std::printf("{\"expected\": %" PRId64 ", \"shown\": %" PRId64 "}\n", range.count(), shown);
    else
        std::printf("Shown %" PRId64 " of %" PRId64 " frames\n", shown, range.count());
}

} // namespace Tollerwyn::Host
