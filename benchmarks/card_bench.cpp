// Half a minute of 1080p25 to the simulated card, through the built library.

#include "benchmarks/harness.h"
#include "host/card_output.h"
#include "host/media_file.h"
#include "tests/support/clips.h"
#include "tests/support/wait.h"

namespace Tollerwyn::Bench {

namespace {

using namespace Host;

// 30 s at 25 frames a second. A fifth of it, where memory is first read, is 150 frames or 6 s.
constexpr int kFrames = 750;

void playToCard(Report& report, const std::string& mode)
{
    const Application application;
    // The 25 extra frames keep the clip from ending within the measured stretch.
    const MediaFile file(application, Test::makeClip({.width = 1920, .height = 1080, .frames = kFrames + 25}));
    const VideoStream video = file.video();
    const auto track = makeObject<Track>(std::vector<Clip>{{video.handle, 0, video.duration()}});
    Player player(application, video.frameRate);
    player.addTrack(*track);

    // This and lastTime are declared before the output, so they outlive the callback that uses
    // them.
    std::atomic<int> differentFrames = 0;
    std::optional<int64_t> lastTime;
    const CardOutput output(application, player, {mode}, [&](const FrameRef&, std::optional<int64_t> frameTime) {
        // Counts changes of the frame time: 0, 0, none, 40, 40 gives two. The short circuit leaves
        // lastTime alone when there is no time.
        differentFrames += frameTime && std::exchange(lastTime, frameTime) != frameTime;
    });
    Transport& transport = application.context().transport();
    const auto playUntil = [&](int frame) {
        // Worked out from the transport's own position, so delays on the way do not add up.
        std::this_thread::sleep_for(std::chrono::duration<double>(video.timeOf(frame) - transport.position()));
    };
    transport.locate(0);
    // The first picture is awaited while the transport stands still, so the time to open the clip
    // and decode it falls before the start.
    if (!Test::waitUntil([&] { return differentFrames > 0; }))
        throw std::runtime_error("the card gets no picture");
    transport.start();
    playUntil(kFrames / 5);
    const double settled = residentMegabytes();
    playUntil(kFrames);
    const double atEnd = residentMegabytes();
    const Platform::SimulatedCardStatus status = output.card().status();
    const int drawn = differentFrames;
    transport.stop();

    report.add("late-or-dropped", atMost(0), static_cast<double>(status.late + status.dropped), 1, "frames");
    // The module skips a slot that it would miss, and repeats a picture if the decoder is behind. Neither is late.
    report.add("slots-missed", atMost(0), static_cast<double>(status.starved), 1, "frames");
    // 0.995 of 750 frames is 746.25, so up to three may be missing.
    report.add("different-frames", atLeast(0.995), drawn, kFrames, "frames");
    report.add("memory", atMost(1.05), atEnd, settled, "MB", "after 6 s");
}

const bool registered = [] {
    measure("card/1080p25-2vuy", [](Report& report) { playToCard(report, "1080p25 - 8-Bit Y'CbCr"); });
    measure("card/1080p25-v210", [](Report& report) { playToCard(report, "1080p25 - 10-Bit Y'CbCr"); });
    return true;
}();

} // namespace

} // namespace Tollerwyn::Bench
