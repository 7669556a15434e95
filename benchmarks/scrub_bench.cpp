#include "benchmarks/harness.h"
#include "platform/clock.h"
#include "tests/support/clips.h"
#include "tests/support/linux/held_decoder.h"
#include "tests/support/player_rig.h"
#include "tests/support/wait.h"

#include <algorithm>
#include <set>
#include <thread>

// Dragging the playhead through long groups: the picture follows the drag, one decode at a time, and the drag's last
// place comes soon after it stops. Each is measured against the time of one locate at the same places.

namespace Tollerwyn::Bench {
namespace {

using namespace std::chrono_literals;

constexpr auto kLocateInterval = 40ms;
constexpr auto kDragLength = 6s;
constexpr double kRate = 25;
/// Groups of 250 at 2160p.
constexpr int kGroupStarts[] = {250, 500, 0};

/// Among the last fifty frames of three groups in turn, each time at another place.
int jumpingPlace(int index)
{
    return kGroupStarts[index % std::size(kGroupStarts)] + 200 + (7 * index) % 50;
}

struct Drag {
    int pictures = 0; ///< Of the places it asked for, while it went on.
    double settleSeconds = 0;
};

class DraggedPlayer {
public:
    DraggedPlayer() : rig_(kRate)
    {
        rig_.addClip(Test::makeClip(Test::longGroups2160pClip()));
        rig_.transport().locate(1 / kRate);
        screen_.emplace(*rig_.player, Video::Size{960, 540});
        require(screen_->comesToShow(1), "the first frame does not come");
    }

    /// From the locate to its frame, in seconds.
    double locate(int frame)
    {
        const double askedAt = Platform::millisecondTimerSeconds();
        const Test::Shown shown = screen_->locate(frame / kRate);
        require(shown.number == frame || screen_->comesToShow(frame), "frame " + std::to_string(frame) + " not shown");
        const std::optional<Test::Shown> latest = screen_->latest();
        return (shown.number == frame ? shown.presentedAt : latest->presentedAt) - askedAt;
    }

    /// A locate each interval, to the places that `placeAt` gives: for the length of a drag, or to `count` places.
    Drag drag(const std::function<int(int)>& placeAt, int count = 0)
    {
        screen_->takeHistory();
        std::set<int> asked;
        const auto start = std::chrono::steady_clock::now();
        int index = 0;
        double lastAskedAt = 0;
        for (auto next = start; count == 0 ? next - start < kDragLength : index < count; next += kLocateInterval) {
            std::this_thread::sleep_until(next);
            asked.insert(placeAt(index));
            lastAskedAt = Platform::millisecondTimerSeconds();
            rig_.transport().locate(placeAt(index++) / kRate);
        }
        const int last = placeAt(index - 1);
        require(screen_->comesToShow(last), "the drag's last place does not come");

        Drag result;
        std::set<int> shown;
        for (const Test::Shown& picture : screen_->takeHistory()) {
            if (picture.presentedAt <= lastAskedAt && asked.contains(picture.number))
                shown.insert(picture.number);
            if (picture.number == last && result.settleSeconds == 0)
                result.settleSeconds = picture.presentedAt - lastAskedAt;
        }
        result.pictures = static_cast<int>(shown.size());
        return result;
    }

private:
    Test::PlayerRig rig_;
    std::optional<Test::Screen> screen_;
};

/// The median time of a locate among the places that the drag jumps between.
double locateTime(DraggedPlayer& player)
{
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
        times.push_back(player.locate(jumpingPlace(i + 1000)));
        std::this_thread::sleep_for(30ms);
    }
    return median(times);
}

void jumpingDrag(Report& report)
{
    DraggedPlayer player;
    const double locate = locateTime(player);
    const Drag drag = player.drag(jumpingPlace);
    const double seconds = std::chrono::duration<double>(kDragLength).count();
    report.add("pictures-per-second", atLeast(0.7), drag.pictures / seconds, 1 / locate, "pictures/s",
               "1 / a locate's time");
    report.add("settle", atMost(2), 1000 * drag.settleSeconds, 1000 * locate, "ms", "a locate");
}

/// Every sample that reaches the decoder counts as a decode.
void forwardsDrag(Report& report)
{
    const Test::HeldH264Decoders decoders;
    DraggedPlayer player;
    constexpr int kFirst = 250;
    constexpr int kFrames = 250;
    decoders.hold().takeInputTimes();
    player.drag([](int index) { return kFirst + index; }, kFrames);
    const auto decodes = static_cast<double>(decoders.hold().takeInputTimes().size());

    report.add("", atMost(1.2), decodes / kFrames, 1, "decodes per located frame");
}

const bool registered = [] {
    measure("play/scrub", jumpingDrag);
    measure("play/scrub/forwards", forwardsDrag);
    return true;
}();

} // namespace
} // namespace Tollerwyn::Bench
