/*
 * Writes a stretch of a file's video, with its sound if there is any, to an H.264 movie and prints
 * one line on the result. The stretch is first turned into whole frames, then exportMovie does the
 * work and reports its progress through a callback. What it returns, not what was asked for,
 * supplies the size and sound in the closing line.
 */
#include "host/commands/commands.h"
#include "host/console.h"
#include "host/export/movie_export.h"
#include "host/output_file.h"

#include <cmath>

namespace Tollerwyn::Host {

namespace {

/// What the encoder's limits made of the file's sound, such as " mixed from 16 channels to 2, at 48000 Hz from
/// 384000 Hz"; empty if the sound is written as it was.
std::string soundChange(const ExportedMovie& movie)
{
    const auto [readChannels, readRate] = movie.soundRead;
    const auto [channels, rate] = movie.soundWritten;
    std::vector<std::string> changes;
    if (channels != readChannels)
        changes.push_back("mixed from " + counted(static_cast<int64_t>(readChannels), "channel") + " to " +
                          std::to_string(channels));
    const auto hertz = [](double perSecond) { return std::to_string(std::llround(perSecond)) + " Hz"; };
    if (rate != readRate)
        changes.push_back("at " + hertz(rate) + " from " + hertz(readRate));
    // The leading space lets the caller append this straight after "with AAC sound"; unchanged
    // sound adds nothing.
    return changes.empty() ? "" : " " + joined(changes);
}

} // namespace

void runExport(const Application& application, const MediaFile& file, const ExportOptions& options)
{
    const VideoStream video = file.video();
    // Throws for a stretch without frames, so it has to come before exportMovie is given the path.
    const FrameRange frames = framesOf(video, options.range);
    noteFragments(video);
    if (options.timeCode)
        sayWhichTimeCode(video);
    const MovieSettings settings{.path = pathFromUtf8(options.path),
                                 .firstFrame = frames.first,
                                 .frameCount = frames.count(),
                                 .size = options.size,
                                 .bitsPerSecond = options.bitsPerSecond,
                                 .timeCode = options.timeCode};
    const Summary summary;
    ProgressBar progress;
    // Returning false after an interrupt is how a cancel reaches exportMovie from here.
    const ExportedMovie movie = exportMovie(application, file, settings, [&](double done) {
        progress.show(done);
        return !wasInterrupted();
    });
    progress.clear();
    summary.print("Wrote " + options.path + ": " + counted(frames.count(), "frame") + " of H.264 at " +
                  std::to_string(movie.size.width) + "x" + std::to_string(movie.size.height) +
                  (movie.hasSound ? ", with AAC sound" + soundChange(movie) : ", without sound"));
}

} // namespace Tollerwyn::Host
