#include "host/commands/commands.h"
#include "host/console.h"
#include "host/file_rights.h"
#include "host/output_file.h"
#include "host/player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <future>
#include <utility>

namespace Tollerwyn::Host {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// A picture that took this long and lacks its frame was drawn because the module tired of waiting for the decoder. It
/// draws the still again when the frame comes.
constexpr auto kSlowPresent = 1s;
/// The module presents a picture for every locate, late at worst; one that has not come by then never will.
constexpr auto kLongestWait = 60s;

struct Still {
    Bitmap picture;
    std::optional<int64_t> frameTime;
    Clock::time_point presentedAt;
    /// Drawn without a frame where one was drawn before: the module's answer that the frame has no picture. A picture
    /// drawn because the module tired of waiting shows the frame drawn before.
    bool isWithoutPicture = false;
};

/// Catches the pictures that a view presents for a locate: the first of each new serial at that place. One that shows
/// the frame of the place before has no frame time.
class StillCatcher {
public:
    void observe(const Presented& presented)
    {
        const std::lock_guard lock(mutex_);
        const double position = presented.transport.position;
        const bool isNew = std::exchange(serial_, presented.transport.serial) != presented.transport.serial;
        if (isNew && std::abs(position - wanted_) < 1e-5) {
            const bool isFromBefore = shownBefore_ && shownBefore_->second == presented.frameTime &&
                                      std::abs(shownBefore_->first - wanted_) >= 1e-5;
            caught_.push_back({presented.picture, isFromBefore ? std::nullopt : presented.frameTime, Clock::now(),
                               !presented.frameTime && drewFrameBefore_});
        }
        if (presented.frameTime)
            shownLast_ = {position, *presented.frameTime};
        drewFrameLast_ = presented.frameTime.has_value();
    }

    void locate(Transport& transport, double position)
    {
        {
            const std::lock_guard lock(mutex_);
            wanted_ = position;
            caught_.clear();
            shownBefore_ = shownLast_;
            drewFrameBefore_ = drewFrameLast_;
        }
        transport.locate(position);
    }

    /// Empty if the user interrupts, or if nothing is presented for that long.
    std::optional<Still> next(Window& window, Clock::duration patience)
    {
        for (const Clock::time_point deadline = Clock::now() + patience;
             !wasInterrupted() && Clock::now() < deadline;) {
            window.waitForEvents(1ms);
            const std::lock_guard lock(mutex_);
            if (!caught_.empty()) {
                Still still = std::move(caught_.front());
                caught_.pop_front();
                return still;
            }
        }
        return std::nullopt;
    }

private:
    std::mutex mutex_;
    uint64_t serial_ = 0;
    double wanted_ = -1;
    std::deque<Still> caught_;
    /// The position and the frame time of a picture.
    std::optional<std::pair<double, int64_t>> shownLast_, shownBefore_;
    /// Whether the last picture drawn, and the last before the locate, showed a frame.
    bool drewFrameLast_ = false, drewFrameBefore_ = false;
};

/// Writes pictures on threads of their own while the next are found: encoding a PNG takes as long as finding a frame.
/// A few are in flight at a time, each of them a picture in memory, and large ones are fewer: no more than there is
/// room for in two of 2160p, though the one before may always be written while the next is found.
class PictureWriter {
public:
    /// Waits until a picture of that size may be caught, so that a large one does not wait in memory beside more than
    /// one other.
    void makeRoomFor(Size size)
    {
        while (writing_.size() > 1 && bytesInFlight_ + byteSizeOf(size) > kMostBytesInFlight)
            finishOldest();
    }

    void write(Bitmap picture, std::filesystem::path path)
    {
        const size_t bytes = byteSizeOf(picture.size());
        makeRoomFor(picture.size());
        bytesInFlight_ += bytes;
        writing_.push_back(
            {std::async(std::launch::async, [picture = std::move(picture),
                                             path = std::move(path)]() mutable { writePng(std::move(picture), path); }),
             bytes});
        if (writing_.size() > kMostInFlight)
            finishOldest();
    }

    /// Waits for those in flight, and answers how many have been written.
    size_t finish()
    {
        while (!writing_.empty())
            finishOldest();
        return written_;
    }

    /// Why the first write that failed did, unless the user has interrupted: a write that the interrupt cut short is
    /// then no failure, only not counted. Empty while none has.
    const std::string& failure() const { return failure_; }

private:
    struct Writing {
        std::future<void> done;
        size_t bytes;
    };

    static constexpr size_t kMostInFlight = 3;
    static constexpr size_t kMostBytesInFlight = size_t{2} * 3840 * 2160 * sizeof(Argb);

    static size_t byteSizeOf(Size size)
    {
        return static_cast<size_t>(std::max(size.width, 0)) * static_cast<size_t>(std::max(size.height, 0)) *
               sizeof(Argb);
    }

    void finishOldest()
    {
        Writing oldest = std::move(writing_.front());
        writing_.pop_front();
        bytesInFlight_ -= oldest.bytes;
        try {
            oldest.done.get();
            ++written_;
        } catch (const std::exception& error) {
            if (!wasInterrupted() && failure_.empty())
                failure_ = error.what();
        }
    }

    std::deque<Writing> writing_;
    std::string failure_;
    size_t bytesInFlight_ = 0;
    size_t written_ = 0;
};

std::filesystem::path pictureName(size_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "%04u.png", static_cast<unsigned>(index));
    return name;
}

} // namespace

void runStill(const Application& application, const MediaFile& file, const StillOptions& options)
{
    const VideoStream video = file.video();
    noteFragments(video);
    const Summary summary;
    const std::filesystem::path folder = pathFromUtf8(options.folder);
    for (size_t index = 0; index < options.frames.size(); ++index)
        checkNotAnInput(folder / pictureName(index));

    const IPtr<Track> track = makeObject<Track>(std::vector<Clip>{{video.handle, 0, video.duration()}});
    Player player(application, video.frameRate);
    player.preferences().setTimeCode(options.timeCode);
    if (options.timeCode)
        sayWhichTimeCode(video);
    player.addTrack(*track);
    // The view opens past the clip's end, where no frame is. What it draws as it opens, which may still be on its way
    // when the first locate comes, is then never taken for the still of a place that the locate also asks for.
    application.context().transport().locate(video.duration());
    Window window(video.displaySize);
    StillCatcher catcher;
    const PlayerView view(player, window, [&](const Presented& presented) { catcher.observe(presented); });

    // Without its frame the module draws the one before again, which shows in the frame's time.
    std::map<int64_t, int64_t> frameOfTime;
    const auto capture = [&](int64_t frame) -> std::optional<Bitmap> {
        const Clock::time_point asked = Clock::now();
        catcher.locate(application.context().transport(), video.timeOf(frame));
        for (bool waitedLong = false;;) {
            auto still = catcher.next(window, kLongestWait);
            if (!still)
                return std::nullopt;
            if (still->frameTime && frameOfTime.try_emplace(*still->frameTime, frame).first->second == frame)
                return std::move(still->picture);
            // However late it came, nothing else is coming: the module draws again only what it gave up waiting for.
            if (still->isWithoutPicture)
                return std::nullopt;
            // Once it has come, the still drawn again is what the decoder made of the frame.
            if (waitedLong || still->presentedAt - asked < kSlowPresent)
                return std::nullopt;
            waitedLong = true;
        }
    };
    ProgressBar progress;
    const auto written = [&](size_t count) {
        return "wrote " + std::to_string(count) + " of " + counted(std::ssize(options.frames), "picture") + " to " +
               options.folder;
    };
    // Each frame once, in the order asked for.
    std::vector<std::string> failed;
    std::vector<std::string> missing;
    std::vector<std::string> unreadable;
    const auto note = [](std::vector<std::string>& frames, int64_t frame) {
        if (std::ranges::find(frames, std::to_string(frame)) == frames.end())
            frames.push_back(std::to_string(frame));
    };
    PictureWriter writer;
    // What cannot be written stops the command: on a full disk, the next picture would not fit either.
    std::string failure;
    for (size_t index = 0; index < options.frames.size() && !wasInterrupted() && failure.empty(); ++index) {
        progress.show(static_cast<double>(index) / static_cast<double>(options.frames.size()));
        const int64_t frame = options.frames[index];
        if (frame >= video.frameCount) {
            note(missing, frame);
            continue;
        }
        // Nothing would ever bring it.
        if (video.whyNotShownFrom(frame)) {
            note(unreadable, frame);
            continue;
        }
        writer.makeRoomFor(video.displaySize);
        std::optional<Bitmap> picture = capture(frame);
        if (!picture) {
            if (!wasInterrupted())
                note(failed, frame);
            continue;
        }
        // A command that fails before its first picture leaves no folder behind. Why a folder could not be made is
        // why its pictures cannot be written.
        std::error_code folderError;
        std::error_code ignored;
        std::filesystem::create_directories(folder, folderError);
        if (folderError && !std::filesystem::is_directory(folder, ignored)) {
            failure = "cannot write " + toUtf8(folder / pictureName(index)) + ": " + reasonOf(folderError);
            break;
        }
        try {
            writer.write(std::move(*picture), folder / pictureName(index));
        } catch (const std::exception& error) {
            // An interrupt may cut short the write of an earlier picture, as to a pipe that nobody reads.
            if (!wasInterrupted())
                failure = error.what();
        }
        if (failure.empty())
            failure = writer.failure();
    }
    const size_t count = writer.finish();
    progress.clear();
    if (wasInterrupted())
        throw std::runtime_error("cancelled; " + written(count));
    if (failure.empty())
        failure = writer.failure();
    if (!failure.empty())
        throw std::runtime_error(failure + "; " + written(count));
    std::vector<std::string> reasons;
    if (!failed.empty())
        reasons.push_back((failed.size() == 1 ? "frame " : "frames ") + joined(failed) + " cannot be decoded");
    if (!unreadable.empty())
        reasons.push_back((unreadable.size() == 1 ? "frame " : "frames ") + joined(unreadable) +
                          " cannot be read, as " + *video.whyNotShownFrom(video.readableFrameCount));
    if (!missing.empty())
        reasons.push_back((missing.size() == 1 ? "has no frame " : "has no frames ") + joined(missing) +
                          "; its last is " + std::to_string(video.frameCount - 1));
    if (!reasons.empty())
        throw std::runtime_error(joined(reasons) + "; " + written(count));
    summary.print("Wrote " + counted(std::ssize(options.frames), "picture") + " to " + options.folder);
}

} // namespace Tollerwyn::Host
