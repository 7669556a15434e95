// Saving many stills of a file through morvelt-host.

#include "benchmarks/harness.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"

#include <memory>

namespace Tollerwyn::Bench {
namespace {

using namespace Test;

/// A hundred frames spread over a minute of 1080p25, as the host and as ffmpeg's frame selection save them.
Contest manyStills()
{
    constexpr int kStep = 15;
    const std::string clip = shellWord(makeLongHdClip(15));
    const auto folder = std::make_shared<TemporaryDirectory>();
    std::string frames;
    // The frames are 0, 15, 30 and so on up to 99 * 15 = 1485, which at 25 frames a second is 59.4
    // s into the clip.
    for (int index = 0; index < 100; ++index)
        frames += (index == 0 ? "" : ",") + std::to_string(index * kStep);
    const std::string ours =
        hostCommand() + " still " + clip + " --frame " + frames + " --out " + shellWord(*folder / "ours");
    // ffmpeg does not create the folder of its output, so the shell does; -p and -y let the
    // command run again over its own results. Without passthrough ffmpeg would repeat frames to
    // fill the gaps that the selection leaves. The selection has no upper end, so both sides save
    // the same hundred frames only if the clip has 1486 to 1500.
    const std::string ffmpeg = "mkdir -p " + shellWord(*folder / "ffmpeg") + " && ffmpeg -v error -y -i " + clip +
                               " -vf \"select='not(mod(n," + std::to_string(kStep) + "))'\" -fps_mode passthrough " +
                               shellWord(*folder / "ffmpeg" / "%04d.png");
    return {[=] { outputOf(ours); }, [=] { outputOf(ffmpeg); }};
}

/// Three stills of 8K, as the host and as ffmpeg's frame selection save them.
struct EightKStills {
    std::string clip = shellWord(makeEightKHevcClip());
    // Shared, so that copies of the struct, such as those in a contest's functions, keep one
    // folder alive between them.
    std::shared_ptr<TemporaryDirectory> folder = std::make_shared<TemporaryDirectory>();

    // Making the folder here leaves ffmpeg() a command that runs ffmpeg alone.
    EightKStills() { std::filesystem::create_directories(*folder / "ffmpeg"); }

    std::string ours() const
    {
        return hostCommand() + " still " + clip + " --frame 0,4,7 --out " + shellWord(*folder / "ours");
    }

    std::string ffmpeg() const
    {
        // The frame numbers must stay the same as in ours(). The inner quotes keep the commas from
        // ending the filter.
        return "ffmpeg -v error -y -i " + clip + " -vf \"select='eq(n,0)+eq(n,4)+eq(n,7)'\" -fps_mode passthrough " +
               shellWord(*folder / "ffmpeg" / "%04d.png");
    }
};

void measureEightKMemory(Report& report)
{
    const EightKStills stills;
    report.add("peak", atMost(1.2), peakMegabytesOf(stills.ours()), peakMegabytesOf(stills.ffmpeg()), "MB",
               "ffmpeg select");
}

Contest eightKStills()
{
    const EightKStills stills;
    return {[=] { outputOf(stills.ours()); }, [=] { outputOf(stills.ffmpeg()); }};
}

const bool registered = [] {
    compare("still/many", "ffmpeg select", atMost(1.5), manyStills);
    measure("still/8k/memory", measureEightKMemory);
    compare("still/8k/time", "ffmpeg select", atMost(1.0), eightKStills);
    return true;
}();

} // namespace
} // namespace Tollerwyn::Bench
