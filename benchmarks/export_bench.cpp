// Exporting 1080p through the built library.

#include "benchmarks/harness.h"
#include "host/export/movie_export.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"

#include <algorithm>
#include <memory>

namespace Tollerwyn::Bench {

namespace {

using namespace Test;

// 300 frames at 30 a second, with a stereo AAC tone.
std::filesystem::path tenSeconds()
{
    return makeClip({.name = "export.mp4",
                     .codec = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 30 -c:a aac -ac 2",
                     .width = 1920,
                     .height = 1080,
                     .frames = 300,
                     .rate = "30",
                     .sound = "sine=r=48000"});
}

Contest exportAgainstFfmpeg()
{
    // Both callables share it through their copies of output, so the directory lasts until the
    // contest is gone.
    const auto folder = std::make_shared<TemporaryDirectory>();
    const std::string input = shellWord(tenSeconds());
    // Both sides write to this one path, so ffmpeg needs -y to overwrite what is there.
    const auto output = [folder] { return shellWord(*folder / "out.mp4"); };
    // Each side runs as a command of its own, so program start-up counts for both.
    return {[=] { outputOf(hostCommand() + " export " + input + " --bitrate 12000000 --out " + output()); },
            [=] {
                outputOf("ffmpeg -v error -y -i " + input +
                         " -c:v libx264 -preset veryfast -profile:v high -g 30 -b:v 12000000 -c:a aac -b:a 192k " +
                         output());
            }};
}

/// By a fifth of the way every pool is full.
void measureMemory(Report& report)
{
    const TemporaryDirectory folder;
    const Host::Application application;
    // One pass and five loops of the ten-second clip make 60 s; -c copy repeats it without
    // encoding again.
    const Host::MediaFile file(application,
                               makeClip("minute.mp4", "-stream_loop 5 -i " + shellWord(tenSeconds()) + " -c copy"));
    double early = 0;
    double late = 0;
    // Exports within this process, because the progress callback reads this process's own memory.
    Host::exportMovie(application, file, {.path = folder / "out.mp4", .frameCount = file.video().frameCount},
                      [&](double done) {
                          // Keeps two running peaks. Progress below 0.2, the first 12 s of the
                          // clip, sets the base, and the peak of the rest may lie at most a tenth
                          // above it.
                          double& peak = done < 0.2 ? early : late;
                          peak = std::max(peak, residentMegabytes());
                          return true;
                      });
    report.add("memory-growth", atMost(1.1), late, early, "MB", "first fifth");
}

/// Two seconds of 8K, with the same x264 settings; the encoder holds most, and most at its end.
void measureEightKMemory(Report& report)
{
    const std::string clip = shellWord(makeEightKHevcClip());
    const TemporaryDirectory folder;
    // Measures a separate command for each side, so neither export adds to the other's figure.
    // Here --to 2 and below -t 2 end both after two seconds.
    const double ours = peakMegabytesOf(hostCommand() + " export " + clip + " --to 2 --bitrate 25000000 --out " +
                                        shellWord(folder / "ours.mp4"));
    const double ffmpeg = peakMegabytesOf("ffmpeg -v error -y -i " + clip +
                                          " -t 2 -c:v libx264 -preset veryfast -profile:v high -g 4 -b:v 25000000 " +
                                          shellWord(folder / "ffmpeg.mp4"));
    report.add("peak", atMost(1.2), ours, ffmpeg, "MB", "ffmpeg libx264");
}

// Evaluated during static initialisation, which enters the measurements without a call from
// elsewhere.
const bool registered = [] {
    compare("export/1080p", "ffmpeg", atLeast(0.7), exportAgainstFfmpeg);
    measure("export/8k/memory", measureEightKMemory);
    measure("export/minute", measureMemory);
    return true;
}();

} // namespace

} // namespace Tollerwyn::Bench
