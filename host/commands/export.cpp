#include "host/commands/commands.h"
#include "host/console.h"
#include "host/export/movie_export.h"
#include "host/output_file.h"

namespace Tollerwyn::Host {

void runExport(const Application& application, const MediaFile& file, const ExportOptions& options)
{
    const FrameRange frames = framesOf(file.video(), options.range);
    const MovieSettings settings{.path = pathFromUtf8(options.path),
                                 .firstFrame = frames.first,
                                 .frameCount = frames.count(),
                                 .size = options.size,
                                 .bitsPerSecond = options.bitsPerSecond,
                                 .timeCode = options.timeCode};
    ProgressBar progress;
    exportMovie(application, file, settings, [&](double done) {
        progress.show(done);
        return !wasInterrupted();
    });
}

} // namespace Tollerwyn::Host
