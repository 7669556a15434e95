/*
 * Renders a range of a video's frames through a player into an H.264 file, with the file's sound
 * if it has any. exportMovie() settles the formats, opens a temporary output file, and hands the
 * picture and sound sources to a job that carryOut() polls until it ends. The sources are read on
 * the module's threads and note their own failures, which the polling thread checks during the
 * export and after it. Only when every wanted picture has been counted is the output committed, so
 * each earlier exception leaves it uncommitted.
 */
#include "host/export/movie_export.h"

#include "host/codings.h"
#include "host/export/export_job.h"
#include "host/export/file_sound.h"
#include "host/file_rights.h"
#include "host/file_size_limit.h"
#include "host/graphics/canvas.h"
#include "host/output_file.h"
#include "host/player.h"
#include "morvelt/media_keys.h"

#include <algorithm>
#include <numeric>
#include <system_error>
#include <thread>

namespace Tollerwyn::Host {

namespace {

/// A layer that draws nothing, and notes whether there is a video frame under it.
struct FrameProbe final : Implements<IDrawHandler> {
    void draw(const DrawContext* context) override
    {
        // The cast is unchecked, so this handler may be added only to outputs that draw on the
        // host's Canvas.
        sawFrame = static_cast<Canvas*>(context->target)->frameTime().has_value();
    }

    bool sawFrame = false;
};

// The pointer must be the FrameProbe that CountedPictures passes in, since a cast from void*
// cannot check it. Outputs of other kinds are left alone.
bool addToRenderOutput(void* probe, IVideoOutputProperties* output)
{
    if (output->getKind() != OutputKind::Render)
        return true;
    if (const auto renderer = adopt(output->createRendererHandle()))
        renderer->addDrawHandler(kDrawHandlerCount - 1, retained(static_cast<FrameProbe*>(probe)), nullptr);
    return false;
}

/// The player's pictures, counted. The module reports neither way in which one can be lost: a frame that cannot be
/// rendered is the end of the video, and one that cannot be decoded is drawn black.
class CountedPictures final : public Implements<IExportVideoSource> {
public:
    explicit CountedPictures(const Player& player) : source_(player.device().getPlaybackModel()->getRenderControl())
    {
        player.device().forEachOutput(probe_.get(), addToRenderOutput);
    }

    int64_t count() const { return count_; }
    bool hasFailed() const { return failed_; }

    void prepare(const MediaTimeRange* range, const ExportVideoDescription* description) override
    {
        source_->prepare(range, description);
        // Set only once the source has been prepared, so that finish() does not reach a source
        // that never was.
        prepared_ = true;
    }

    bool read(const MediaTime* time, ITextureSample* target) override
    {
        // The probe catches the frame that reads successfully but was drawn without a picture.
        // Such a frame is not counted, so the count stays at the number of good frames before it.
        // Both members are atomic because exportMovie() looks at them while the module reads.
        failed_ = !source_->read(time, target) || !probe_->sawFrame;
        count_ += failed_ ? 0 : 1;
        return !failed_;
    }

    void finish(const MediaTime* end) override
    {
        if (prepared_)
            source_->finish(end);
    }

private:
    const IPtr<IExportVideoSource> source_;
    const IPtr<FrameProbe> probe_ = makeObject<FrameProbe>();
    bool prepared_ = false;
    std::atomic<int64_t> count_{0};
    std::atomic<bool> failed_{false};
};

ExportRate exactRateOf(const VideoStream& video)
{
    IMediaAttributes& format = *video.handle->getMediaInfo();
    const int64_t numerator = integerOf(format, MediaKey::kMediaFrameRateNumerator);
    const int64_t denominator = integerOf(format, MediaKey::kMediaFrameRateDenumerator);
    // A zero or negative part gives 0 here and is refused below, which also keeps the division
    // from dividing by zero. 50000/2000 has the common divisor 2000 and becomes 25/1.
    const int64_t common = std::min(numerator, denominator) > 0 ? std::gcd(numerator, denominator) : 0;
    // Both parts must fit an int32_t, because exportMovie() narrows the numerator to one as the
    // scale of its time range.
    if (common == 0 || std::max(numerator, denominator) / common > INT32_MAX)
        throw std::runtime_error("has a frame rate that cannot be exported");
    // The denominator comes first: 30000/1001 frames per second is returned as {1001, 30000}.
    return {static_cast<uint32_t>(denominator / common), static_cast<uint32_t>(numerator / common)};
}

VideoExportFormat videoFormatFor(const VideoStream& video, const MovieSettings& settings)
{
    constexpr double kBitsPerPixel = 0.2;
    constexpr double kLeastBitRate = 2e6;
    constexpr double kMostBitRate = 2e8;
    // Rounds down to an even number but never below 2: 1081 becomes 1080, and 1 becomes 2. A size
    // from the settings is not rounded, but refused if a side is odd.
    const auto even = [](int32_t side) { return std::max(side - side % 2, 2); };
    const Size size = settings.size.value_or(Size{even(video.displaySize.width), even(video.displaySize.height)});
    if (size.isEmpty() || size.width % 2 != 0 || size.height % 2 != 0)
        throw std::runtime_error("cannot be exported at that size: H.264 needs an even width and height");
    // 1920 x 1080 at 30 frames per second gives 12441600 bits per second. 320 x 240 at 25 would
    // give 384000 and is raised to the least rate. A rate from the settings is used as it is,
    // without these limits.
    const double bitRate = kBitsPerPixel * size.width * size.height * video.frameRate;
    return {.profile = VideoExportFormat::Profile::High,
            .entropy = VideoExportFormat::Entropy::Cabac,
            .width = static_cast<uint32_t>(size.width),
            .height = static_cast<uint32_t>(size.height),
            .frameRate = exactRateOf(video),
            .bitsPerSecond = settings.bitsPerSecond.value_or(
                static_cast<uint32_t>(std::clamp(bitRate, kLeastBitRate, kMostBitRate)))};
}

/// `partial` is the file that the export wrote, which the module does not say why it could not.
std::string reasonFor(ExportError error, const std::filesystem::path& path, const std::filesystem::path& partial)
{
    std::error_code sizeUnknown;
    // On failure file_size() returns the largest uintmax_t, which would pass for a file at the
    // limit, so the error code is tested too. It must be tested after the call that sets it. The
    // partial file has to exist still when this runs.
    if (error == ExportError::WriteFailed &&
        reachesTheFileSizeLimit(std::filesystem::file_size(partial, sizeUnknown)) && !sizeUnknown)
        return "cannot write " + toUtf8(path) + ": " + reasonOf(std::make_error_code(std::errc::file_too_large));
    switch (error) {
    case ExportError::NotStarted:
        return "this system cannot write H.264 and AAC to a file like " + toUtf8(path.filename());
    case ExportError::Cancelled:
        return "cancelled";
    case ExportError::DiskFull:
        return "cannot write " + toUtf8(path) + ": " + reasonOf(std::make_error_code(std::errc::no_space_on_device));
    case ExportError::NoAudioWriter:
        return "this system has no encoder for the sound";
    case ExportError::NoVideoEncoder:
        return "this system has no H.264 encoder for that size and bit rate";
    default:
        return "encoding or writing " + toUtf8(path) + " failed";
    }
}

/// Cancels the export as soon as `mayGoOn` answers false for a percentage.
ExportReport carryOut(const Application& application, ExportJob& job, const std::function<bool(uint32_t)>& mayGoOn)
{
    // Leaving this function, by return or by an exception from `mayGoOn`, destroys the Export, so
    // the module's threads have stopped and the file is closed before the caller goes on.
    const Export running(application, job.asUnknown());
    for (ExportReport report = running.report(); !report.hasEnded(); report = running.report()) {
        // Cancelling does not leave the loop: it goes on until the module itself reports an end.
        if (mayGoOn(report.value))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        else
            running.status().cancelExport();
    }
    return running.report();
}

} // namespace

ExportedMovie exportMovie(const Application& application, const MediaFile& file, const MovieSettings& settings,
                          const ExportObserver& observer)
{
    const VideoStream video = file.video();
    const VideoExportFormat format = videoFormatFor(video, settings);
    // A sound track without even a sample description holds no sound to lose, so the picture goes without it; sound
    // that is there but cannot be read still refuses the export.
    const bool hasSound = file.info().getAudioStreamCount() > 0 && audioTrackCode(*file.info().getMediaInfo(), 0) != "";
    // The formats of picture and sound are checked before the output is opened, so a file that
    // cannot be exported fails without one.
    const IPtr<FileSound> sound = hasSound ? makeObject<FileSound>(file) : nullptr;
    // The encoder chooses its container by the ending of the file's name.
    OutputFile output(settings.path, ".mp4", TemporaryNaming::Named);

    const IPtr<Track> track = makeObject<Track>(std::vector<Clip>{{video.handle, 0, video.duration()}});
    Player player(application, video.frameRate);
    player.preferences().setTimeCode(settings.timeCode);
    player.addTrack(*track);
    player.control().setMode(PlaybackMode::RenderOnRequest);
    const auto pictures = makeObject<CountedPictures>(player);

    // In this scale every frame starts at a whole number.
    const auto [frameLength, scale] = format.frameRate;
    // At 30000/1001 frames per second, 300 frames from frame 30 run from 30030 to 330330 in a
    // scale of 30000. The sound is cut to the same range.
    const MediaTimeRange range{settings.firstFrame * frameLength,
                               (settings.firstFrame + settings.frameCount) * frameLength, static_cast<int32_t>(scale)};
    const auto job = makeObject<ExportJob>(output.partialPath(), range);
    job->setVideo(format, *pictures);
    if (sound)
        job->setAudio(sound->suitableFormat(), *sound);

    // A failure of the sound is thrown right through carryOut(), while a lost picture or a refusal
    // by the observer cancels the export.
    const ExportReport outcome = carryOut(application, *job, [&](uint32_t percent) {
        if (sound)
            sound->throwIfFailed();
        return !pictures->hasFailed() && (!observer || observer(percent / 100.0));
    });
    // Asked once more, because the sound may have failed after the last poll. The module takes
    // that for the sound's normal end and can still report success.
    if (sound)
        sound->throwIfFailed();
    // After a lost picture the module's error is only the result of the cancelling, so it is
    // passed over and the check below names the frame instead.
    if (outcome.state == ExportState::Error && !pictures->hasFailed())
        throw std::runtime_error(
            reasonFor(static_cast<ExportError>(outcome.value), settings.path, output.partialPath()));
    // This also catches an export that finished early without an error. With first frame 100 and 5
    // good pictures, the message names frame 105.
    if (pictures->count() != settings.frameCount)
        throw std::runtime_error("frame " + std::to_string(settings.firstFrame + pictures->count()) +
                                 " cannot be decoded or rendered");
    output.commit();
    ExportedMovie movie{{static_cast<int32_t>(format.width), static_cast<int32_t>(format.height)}, sound != nullptr};
    if (sound) {
        // The answer depends only on the stream's constant rate and channels, so it is the same
        // format that the job was given.
        const AudioExportFormat written = sound->suitableFormat();
        movie.soundRead = {sound->channels(), sound->rate()};
        movie.soundWritten = {written.channels, static_cast<double>(written.sampleRate.numerator) /
                                                    std::max(written.sampleRate.denominator, 1U)};
    }
    return movie;
}

} // namespace Tollerwyn::Host
