#include "host/commands/commands.h"
#include "host/console.h"
#include "host/file_rights.h"
#include "host/output_file.h"
#include "host/player.h"
#include "host/still_catcher.h"
#include "host/thumbnails/thumbnail_maker.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <future>
#include <utility>

namespace Tollerwyn::Host {

namespace {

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
    /// then no failure, only not counted.
    const std::optional<std::string>& failure() const { return failure_; }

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
            if (!wasInterrupted() && !failure_)
                failure_ = error.what();
        }
    }

    std::deque<Writing> writing_;
    std::optional<std::string> failure_;
    size_t bytesInFlight_ = 0;
    size_t written_ = 0;
};

std::filesystem::path pictureName(size_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "%04u.png", static_cast<unsigned>(index));
    return name;
}

/// Hands the picture to the writer; why it cannot be written, if it cannot. A command that fails before its first
/// picture leaves no folder behind. Why a folder could not be made is why its pictures cannot be written.
std::optional<std::string> writePicture(PictureWriter& writer, Bitmap picture, const std::filesystem::path& folder,
                                        size_t index)
{
    std::error_code folderError;
    std::error_code ignored;
    std::filesystem::create_directories(folder, folderError);
    if (folderError && !std::filesystem::is_directory(folder, ignored))
        return "cannot write " + toUtf8(folder / pictureName(index)) + ": " + reasonOf(folderError);
    try {
        writer.write(std::move(picture), folder / pictureName(index));
    } catch (const std::exception& error) {
        // An interrupt may cut short the write of an earlier picture, as to a pipe that nobody reads.
        if (!wasInterrupted())
            return error.what();
    }
    return writer.failure();
}

/// What became of a frame that was asked for.
enum class StillOutcome {
    Written,
    /// The decoder gives no picture of it.
    Undecodable,
    /// The file ends before it, cut short: nothing would ever bring it.
    CutShort,
    /// The stream has no such frame.
    Missing,
    /// The command ended before it: by the user, or as a picture could not be written.
    NotReached,
};

/// The frames of that outcome, each once, in the order asked for.
std::vector<std::string> framesWith(StillOutcome outcome, const std::vector<int64_t>& frames,
                                    const std::vector<StillOutcome>& outcomes)
{
    std::vector<std::string> named;
    for (size_t index = 0; index < frames.size(); ++index) {
        const std::string frame = std::to_string(frames[index]);
        if (outcomes[index] == outcome && std::ranges::find(named, frame) == named.end())
            named.push_back(frame);
    }
    return named;
}

/// Why some frames have no picture, unless every one was written.
std::optional<std::string> reasonsFor(const VideoStream& video, const std::vector<int64_t>& frames,
                                      const std::vector<StillOutcome>& outcomes)
{
    const auto plural = [](const std::vector<std::string>& named, const char* one, const char* more) {
        return (named.size() == 1 ? one : more) + joined(named);
    };
    std::vector<std::string> reasons;
    if (const auto named = framesWith(StillOutcome::Undecodable, frames, outcomes); !named.empty())
        reasons.push_back(plural(named, "frame ", "frames ") + " cannot be decoded");
    if (const auto named = framesWith(StillOutcome::CutShort, frames, outcomes); !named.empty())
        reasons.push_back(plural(named, "frame ", "frames ") + " cannot be read, as " +
                          *video.whyNotShownFrom(video.readableFrameCount));
    if (const auto named = framesWith(StillOutcome::Missing, frames, outcomes); !named.empty())
        reasons.push_back(plural(named, "has no frame ", "has no frames ") + "; its last is " +
                          std::to_string(video.frameCount - 1));
    if (reasons.empty())
        return std::nullopt;
    return joined(reasons);
}

/// Asks the module's decoder, apart from the player, whether a frame decodes. A stream that the thumbnails cannot
/// open says nothing of the player's decoder: its frames count as decodable.
StillCatcher::DecodeVerdict decoderVerdict(const Application& application, const VideoStream& video)
{
    auto maker = std::make_shared<std::optional<ThumbnailMaker>>();
    return [&application, video, maker](int64_t frame) {
        try {
            if (!*maker)
                maker->emplace(ThumbnailMaker::forChecks(application, video));
        } catch (const std::exception&) {
            return true;
        }
        return frame > INT32_MAX || adopt((*maker)->factory().getFrame(static_cast<int32_t>(frame))) != nullptr;
    };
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
    Transport& transport = application.context().transport();
    transport.locate(video.duration());
    Window window(video.displaySize);
    StillCatcher catcher(decoderVerdict(application, video));
    const PlayerView view(player, window, [&](const Presented& presented) { catcher.observe(presented); });

    ProgressBar progress;
    PictureWriter writer;
    std::vector<StillOutcome> outcomes(options.frames.size(), StillOutcome::NotReached);
    // What cannot be written stops the command: on a full disk, the next picture would not fit either.
    std::optional<std::string> failure;
    for (size_t index = 0; index < options.frames.size() && !wasInterrupted() && !failure; ++index) {
        progress.show(static_cast<double>(index) / static_cast<double>(options.frames.size()));
        const int64_t frame = options.frames[index];
        StillOutcome& outcome = outcomes[index];
        if (frame >= video.frameCount) {
            outcome = StillOutcome::Missing;
            continue;
        }
        // Nothing would ever bring it.
        if (video.whyNotShownFrom(frame)) {
            outcome = StillOutcome::CutShort;
            continue;
        }
        writer.makeRoomFor(video.displaySize);
        std::optional<Bitmap> picture = catcher.capture(transport, window, video.timeOf(frame), frame);
        if (!picture) {
            if (!wasInterrupted())
                outcome = StillOutcome::Undecodable;
            continue;
        }
        failure = writePicture(writer, std::move(*picture), folder, index);
        if (!failure)
            outcome = StillOutcome::Written;
    }
    const size_t count = writer.finish();
    progress.clear();
    const std::string written = "wrote " + std::to_string(count) + " of " +
                                counted(std::ssize(options.frames), "picture") + " to " + options.folder;
    if (wasInterrupted())
        throw std::runtime_error("cancelled; " + written);
    if (!failure && writer.failure())
        failure = writer.failure();
    if (failure)
        throw std::runtime_error(*failure + "; " + written);
    if (const std::optional<std::string> reasons = reasonsFor(video, options.frames, outcomes))
        throw std::runtime_error(*reasons + "; " + written);
    summary.print("Wrote " + counted(std::ssize(options.frames), "picture") + " to " + options.folder);
}

} // namespace Tollerwyn::Host
