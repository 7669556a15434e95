/*
 * Measures how the host's thumbnail service builds the record of a clip: its time against an
 * ffmpeg command that writes small pictures of the same clip, and whether its memory grows with
 * the clip's length. Both measurements go through one builder type, which makes a new record on
 * each call and tells the peak memory meanwhile.
 */
#include "benchmarks/harness.h"
#include "host/thumbnails/stream_thumbnails.h"
#include "host/thumbnails/thumbnail_service.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"

#include <algorithm>

namespace Tollerwyn::Bench {
namespace {

/// Builds records through the library.
struct RecordBuilder {
    Host::Application application;
    // Takes the application, so it must be declared after it.
    Host::ThumbnailService service{application};
    Test::TemporaryDirectory folder;

    /// Answers the most megabytes that the process had meanwhile.
    double build(const std::filesystem::path& clip) const
    {
        const Host::MediaFile file(application, clip);
        const Host::VideoStream video = file.video();
        const Host::StreamThumbnails thumbnails(video);
        const auto record = makeObject<Host::RecordFile>(folder / "clip.v2cache");
        // Builds of one builder share this path, so what an earlier one left is removed first. A
        // missing file is no error.
        std::filesystem::remove(record->path());
        double peak = 0;
        // Memory is sampled at the callbacks alone; a peak between two of them is not seen.
        service.openRecord(thumbnails.cache(), *record, [&](uint32_t) { peak = std::max(peak, residentMegabytes()); });
        return peak;
    }
};

const bool registered = [] {
    compare("thumbnails/record/h264-1080p", "ffmpeg", atMost(1.3), [] {
        const auto clip = Test::makeLongHdClip(10);
        const auto builder = std::make_shared<RecordBuilder>();
        // Takes each twelfth frame and also frame 999, which needs a term of its own because 12 *
        // 83 is 996.
        const std::string ffmpeg = "ffmpeg -v error -y -i " + Test::shellWord(clip) +
                                   " -vf \"select='not(mod(n,12))+eq(n,999)',scale=70:40\" -fps_mode passthrough"
                                   " -pix_fmt bgra -f rawvideo " +
                                   Test::shellWord(builder->folder / "clip.bgra");
        // The first function holds the builder, and with it the folder that ffmpeg writes to.
        return Contest{[=] { builder->build(clip); }, [=] { Test::outputOf(ffmpeg); }};
    });
    measure("thumbnails/record/memory", [](Report& report) {
        const RecordBuilder builder;
        // The first build leaves the process with memory that it keeps, which the second would seem to have grown.
        builder.build(Test::makeLongHdClip(10));
        const double forShortClip = builder.build(Test::makeLongHdClip(10));
        report.add("growth", atMost(1.1), builder.build(Test::makeLongHdClip(40)), forShortClip, "MB",
                   "a quarter of the length");
    });
    return true;
}();

} // namespace
} // namespace Tollerwyn::Bench
