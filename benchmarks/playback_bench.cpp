/*
 * Plays, locates in and stops generated H.264 clips through a player rig, and measures the frames
 * shown, the memory, the delay to the screen, how long calls block, and the processor time at
 * rest. Each measuring function builds its own rig, and throws if a picture that it waits for does
 * not come. Where a view's callback gathers results, it shares them with the measuring code
 * through a mutex or atomics. The registration at the end runs before main(), which then starts
 * the functions that the filter selects.
 */
#include "benchmarks/harness.h"
#include "platform/clock.h"
#include "tests/support/clips.h"
#include "tests/support/player_rig.h"
#include "tests/support/shell.h"
#include "tests/support/wait.h"

#include <algorithm>
#include <set>

namespace Tollerwyn::Bench {
namespace {

using namespace std::chrono_literals;
using namespace Host;

constexpr int kSeconds = 30;
constexpr double kRefreshPeriodMs = 1000.0 / 60;

void require(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(what);
}

/// H.264 in groups of one second.
std::filesystem::path longClip(Size size, int rate, int seconds = kSeconds)
{
    // Scene cuts start no group here, so a key frame comes exactly every `rate` frames.
    const auto twoGroups = Test::makeClip(
        {.codec = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -sc_threshold 0 -g " + std::to_string(rate),
         .width = size.width,
         .height = size.height,
         .frames = 2 * rate,
         .rate = std::to_string(rate)});
    // The input plays once more than the loop count: 30 / 2 - 1 = 14 loops give 15 times 2 s,
    // which is 30 s. `seconds` must be even, as the division drops the rest.
    return Test::makeClip("long.mp4", "-stream_loop " + std::to_string(seconds / 2 - 1) + " -i " +
                                          Test::shellWord(twoGroups) + " -c copy");
}

void play(Report& report, Size size, int rate, int seconds = kSeconds)
{
    Test::PlayerRig rig(rate);
    rig.addClip(longClip(size, rate, seconds));
    std::mutex mutex;
    // A set, so that a frame presented on several refreshes counts once.
    std::set<int64_t> shown;
    const auto countShown = [&] {
        const std::lock_guard lock(mutex);
        return static_cast<double>(shown.size());
    };
    Window window(size);
    const PlayerView view(*rig.player, window, [&](const Presented& presented) {
        const std::lock_guard lock(mutex);
        if (presented.frameTime)
            shown.insert(*presented.frameTime);
    });
    // Comes before the start, so that opening the file and decoding the first frame do not cost
    // any frames.
    require(Test::waitUntil([&] { return countShown() > 0; }), "the first frame does not come");

    // Frames come and go all the time, so each part of the run is judged by its peak.
    double early = 0, late = 0;
    rig.transport().start();
    for (double position; (position = rig.transport().position()) < seconds; std::this_thread::sleep_for(100ms)) {
        // The run of 10 s splits into halves. A length of 5 s or less would leave `late` at 0.
        double& peak = position < 5 ? early : late;
        peak = std::max(peak, residentMegabytes());
    }
    rig.transport().stop();
    // Of 30 s at 60 frames per second, 1,800 frames are due, and 0.995 asks for 1,791 of them.
    report.add("frames-shown", atLeast(0.995), countShown(), seconds * rate, "frames", "due");
    report.add("memory-growth", atMost(1.1), late, early, "MB", "in the first 5 s");
}

/// Each step goes to a frame that the one before had decoded, so only the way to the screen is timed.
void locate(Report& report)
{
    Test::PlayerRig rig(60);
    rig.addClip(longClip({1920, 1080}, 60));
    std::atomic<double> position = -1, presentedAt = 0;
    Window window({1920, 1080});
    const PlayerView view(*rig.player, window, [&](const Presented& presented) {
        // Stored before the position, as the loop waits for the position and then reads this time.
        presentedAt = Platform::millisecondTimerSeconds();
        position = presented.frameTime ? presented.transport.position : -1;
    });
    std::vector<double> delays;
    for (int frame = 0; frame <= 40; ++frame) {
        const double askedAt = Platform::millisecondTimerSeconds();
        rig.transport().locate(frame / 60.0);
        require(Test::waitUntil([&] { return std::abs(position - frame / 60.0) < 1e-5; }), "a frame does not come");
        // No step before frame 0 has decoded it, so it is left out, and 40 delays remain.
        if (frame > 0)
            delays.push_back(1000 * (presentedAt - askedAt));
        // Also moves the next locate to another phase of the display.
        std::this_thread::sleep_for(100ms + frame * 1ms);
    }
    std::ranges::sort(delays);
    // With 40 delays this is index 37, so the two longest do not count. The limit is two periods,
    // about 33.3 ms.
    report.add("95th-percentile", atMost(2), delays[delays.size() * 95 / 100 - 1], kRefreshPeriodMs, "ms",
               "refresh period");
}

/// Each call comes just after a locate, while the frame of that place is being decoded from the start of its group.
void callDuringDecodes(Report& report)
{
    Test::PlayerRig rig(25);
    const auto track =
        rig.addClip(Test::makeClip({.name = "long-groups.mp4",
                                    .codec = "-c:v libx264 -preset superfast -pix_fmt yuv420p -g 250 -sc_threshold 0",
                                    .width = 1920,
                                    .height = 1080,
                                    .frames = 500}));
    Test::Screen screen(*rig.player, {1920, 1080});
    Video::IPlaybackModel& model = *rig.player->device().getPlaybackModel();
    const Video::ColorCodes bt709{Video::ColorPrimaries::Bt709, Video::ColorTransfer::Bt709,
                                  Video::ColorMatrixCode::Bt709};
    // Each change is undone by a later call, so every round starts from the same settings, and the
    // last one leaves the output enabled at 25 frames per second and a speed of 1.
    const std::function<void()> calls[] = {
        [&] { screen.output().setEnabled(false); },
        [&] { screen.output().setEnabled(true); },
        [&] { rig.control().refreshRegistrant(track.get()); },
        [&] { rig.control().setFrameRate(50, false); },
        [&] { rig.control().setFrameRate(25, false); },
        [&] { model.setColorDescription(&bt709); },
        [&] { model.setColorDescription(nullptr); },
        [&] { rig.control().setSpeed(0.5); },
        [&] { rig.control().setSpeed(1); },
    };
    double longest = 0;
    const auto timed = [&](const std::function<void()>& call) { longest = std::max(longest, 1000 * secondsFor(call)); };
    int frame = 0;
    for (int round = 0; round < 3; ++round) {
        for (const auto& call : calls) {
            // Gives 237, 474, 211, 448 and so on, at first by turns in the groups that start at 0
            // and at 250. As 237 and 500 have no common factor, no frame comes twice in the 27
            // steps.
            frame = (frame + 237) % 500;
            // The locate is a call by the host too, so it counts towards the longest.
            timed([&] { rig.transport().locate(frame / 25.0); });
            timed(call);
        }
    }
    // At the speed of 1 that the last call set again.
    rig.transport().locate(frame / 25.0);
    require(screen.comesToShow(frame), "the last frame does not come");
    // The yardstick of 1 makes the ratio the time itself, so the limit is 50 ms.
    report.add("", atMost(50), longest, 1, "ms");
}

void rest(Report& report)
{
    Test::PlayerRig rig(60);
    rig.addClip(longClip({1920, 1080}, 60));
    Test::Screen screen(*rig.player, {1920, 1080});
    rig.transport().start();
    // A number above 0 shows that playback has moved on from the first frame.
    require(Test::waitUntil([&] { return screen.latest() && screen.latest()->number > 0; }), "nothing plays");
    rig.transport().stop();
    screen.locate(10);
    // Gives work left over from playing and from the locate time to die down before the first
    // reading.
    std::this_thread::sleep_for(1s);
    const double before = processorSeconds();
    const double elapsed = secondsFor([] { std::this_thread::sleep_for(5s); });
    // The limit comes to 0.1 s of processor time in the 5 s, summed over the threads of the
    // process.
    report.add("processor", atMost(0.02), processorSeconds() - before, elapsed, "s", "one core");
}

const bool registered = [] {
    measure("play/h264-1080p60", [](Report& report) { play(report, {1920, 1080}, 60); });
    measure("play/h264-2160p30", [](Report& report) { play(report, {3840, 2160}, 30); });
    measure("play/h264-2160p60", [](Report& report) { play(report, {3840, 2160}, 60, 10); });
    measure("play/locate", locate);
    measure("play/locate/longest-host-call", callDuringDecodes);
    measure("play/stopped", rest);
    return true;
}();

} // namespace
} // namespace Tollerwyn::Bench
