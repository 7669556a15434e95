#include "host/commands/commands.h"
#include "host/console.h"
#include "host/export/movie_export.h"
#include "host/output_file.h"

namespace Tollerwyn::Host {

void runExport(const Application& application, const MediaFile& file, const ExportOptions& options)
{
    const VideoStream video = file.video();
    const FrameRange frames = framesOf(video, options.range);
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
    const ExportedMovie movie = exportMovie(application, file, settings, [&](double done) {
        progress.show(done);
        return !wasInterrupted();
    });
    progress.clear();
    summary.print("Wrote " + options.path + ": " + counted(frames.count(), "frame") + " of H.264 at " +
                  std::to_string(movie.size.width) + "x" + std::to_string(movie.size.height) +
                  (movie.hasSound ? ", with AAC sound" : ", without sound"));
}

} // namespace Tollerwyn::Host
