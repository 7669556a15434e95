#include "benchmarks/harness.h"
#include "benchmarks/libav_decoder.h"
#include "platform/clock.h"
#include "tests/support/clips.h"
#include "tests/support/player_rig.h"
#include "tests/support/wait.h"

#include <algorithm>
#include <random>

extern "C" {
#include <libavutil/parseutils.h>
}

// Locating in files whose groups are long or open: the cost of a locate is that of the group around the frame.

namespace Tollerwyn::Bench {
namespace {

using namespace std::chrono_literals;
using namespace Host;

constexpr int kPlaces = 48;

AVRational rateOf(const Test::NumberedClip& clip)
{
    AVRational rate{};
    require(av_parse_video_rate(&rate, clip.rate.c_str()) == 0, "no frame rate");
    return rate;
}

/// A stopped player, whose view tells when the frame of a locate is presented.
class LocatingPlayer {
public:
    LocatingPlayer(const std::filesystem::path& path, double rate) : rig_(rate), rate_(rate)
    {
        rig_.addClip(path);
        view_.emplace(*rig_.player, window_, [this](const Presented& presented) {
            if (!presented.frameTime || std::abs(presented.transport.position - wanted_ / rate_) > 1e-5)
                return;
            // The frame of a place before may stand in while the frame decodes.
            if (presentedAt_ == 0 && Test::frameNumberOf(presented.picture) == wanted_)
                presentedAt_ = Platform::millisecondTimerSeconds();
        });
    }

    /// In seconds, from the locate to the frame's picture.
    double locate(int frame)
    {
        presentedAt_ = 0;
        wanted_ = frame;
        const double askedAt = Platform::millisecondTimerSeconds();
        rig_.transport().locate(frame / rate_);
        require(Test::waitUntil([&] { return presentedAt_ != 0; }), "frame " + std::to_string(frame) + " never comes");
        return presentedAt_ - askedAt;
    }

private:
    Test::PlayerRig rig_;
    const double rate_;
    Window window_{{960, 540}};
    std::optional<PlayerView> view_;
    std::atomic<int> wanted_ = -1;
    std::atomic<double> presentedAt_ = 0;
};

/// Ours and the yardstick's times for the same places, taken in turns.
struct Times {
    std::vector<double> ours;
    std::vector<double> yardstick;
};

Times locateAt(const Test::NumberedClip& clip, const std::vector<int>& places)
{
    const std::filesystem::path path = Test::makeClip(clip);
    const AVRational rate = rateOf(clip);
    LocatingPlayer player(path, av_q2d(rate));
    LibavDecoder libav(path, rate);
    Times times;
    std::mt19937 random(2);
    for (const int frame : places) {
        times.ours.push_back(player.locate(frame));
        times.yardstick.push_back(secondsFor([&] { libav.decode(frame, frame); }));
        // Also moves the next locate to another phase of the display.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 17));
    }
    return times;
}

std::vector<int> placesBetween(int first, int end, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<int> places;
    while (places.size() < kPlaces)
        places.push_back(first + static_cast<int>(random() % (end - first)));
    return places;
}

void againstLibav(Report& report, const Test::NumberedClip& clip)
{
    const Times times = locateAt(clip, placesBetween(0, clip.frames, 1));
    report.add("", atMost(1.5), 1000 * median(times.ours), 1000 * median(times.yardstick), "ms",
               "libavformat seek, libavcodec");
}

/// Places in the last tenth, where a jump that went back to the first intra picture would cost the most. The module
/// starts a refresh earlier than the yardstick, whose picture is not always the one that a decode from the start gives.
void nearTheEnd(Report& report, const Test::NumberedClip& clip)
{
    const Times times = locateAt(clip, placesBetween(clip.frames - clip.frames / 10, clip.frames, 5));
    report.add("", atMost(2), 1000 * median(times.ours), 1000 * median(times.yardstick), "ms",
               "libavformat seek, libavcodec");
}

/// Near the start and near the end in turns, so that both see the same machine.
void farAgainstNear(Report& report)
{
    const Test::NumberedClip clip = Test::openGroupsClip();
    const int tenth = clip.frames / 10;
    LocatingPlayer player(Test::makeClip(clip), av_q2d(rateOf(clip)));
    const std::vector<int> nearPlaces = placesBetween(0, tenth, 3);
    const std::vector<int> farPlaces = placesBetween(clip.frames - tenth, clip.frames, 4);
    std::vector<double> near, far;
    for (size_t i = 0; i < kPlaces; ++i) {
        near.push_back(player.locate(nearPlaces[i]));
        std::this_thread::sleep_for(30ms);
        far.push_back(player.locate(farPlaces[i]));
        std::this_thread::sleep_for(30ms);
    }
    report.add("", atMost(1.3), 1000 * median(far), 1000 * median(near), "ms", "near the start");
}

const bool registered = [] {
    measure("play/locate/open-gop-1080p", [](Report& report) { againstLibav(report, Test::openGroupsClip()); });
    measure("play/locate/closed-gop-2160p", [](Report& report) { againstLibav(report, Test::longGroups2160pClip()); });
    measure("play/locate/far-vs-near", farAgainstNear);
    measure("play/locate/intra-refresh-far", [](Report& report) { nearTheEnd(report, Test::intraRefreshClip()); });
    return true;
}();

} // namespace
} // namespace Tollerwyn::Bench
