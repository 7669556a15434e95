#include "benchmarks/harness.h"
#include "host/card_output.h"
#include "platform/clock.h"
#include "tests/support/clips.h"
#include "tests/support/linux/held_decoder.h"
#include "tests/support/player_rig.h"
#include "tests/support/wait.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>

// Dragging the playhead through long groups: the picture follows the drag, one decode at a time, and the drag's last
// place comes soon after it stops, in a window and on a card beside it. Each is measured against the time of one locate
// at the same places, on the same output.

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

/// One picture that an output showed.
struct Picture {
    int number;
    double presentedAt; ///< In seconds of the millisecond timer.
};

/// The stills of a card beside the window, by the frame numbers that the window's pictures of the same video frames
/// tell.
class CardStills {
public:
    CardStills(const Host::Application& application, const Host::Player& player)
        : output_(application, player, {"1080p25 - 8-Bit"},
                  [this](const Host::FrameRef& frame, std::optional<int64_t> frameTime) {
                      if (!frame.running && frameTime)
                          note(*frameTime);
                  })
    {}

    /// From the times of two frames a frame apart.
    void calibrate(int64_t firstTime, int first, int64_t secondTime)
    {
        const std::lock_guard lock(mutex_);
        frameLength_ = secondTime - firstTime;
        zeroTime_ = firstTime - first * frameLength_;
    }
    std::vector<Picture> takeHistory()
    {
        const std::lock_guard lock(mutex_);
        return std::exchange(history_, {});
    }

private:
    void note(int64_t frameTime)
    {
        const double at = Platform::millisecondTimerSeconds();
        const std::lock_guard lock(mutex_);
        if (frameLength_ != 0)
            history_.push_back({static_cast<int>(std::llround(static_cast<double>(frameTime - zeroTime_) /
                                                              static_cast<double>(frameLength_))),
                                at});
    }

    std::mutex mutex_;
    int64_t zeroTime_ = 0;
    int64_t frameLength_ = 0;
    std::vector<Picture> history_;
    const Host::CardOutput output_;
};

class DraggedPlayer {
public:
    explicit DraggedPlayer(bool onACard = false) : rig_(kRate)
    {
        rig_.addClip(Test::makeClip(Test::longGroups2160pClip()));
        if (onACard)
            card_.emplace(rig_.application, *rig_.player);
        rig_.transport().locate(1 / kRate);
        screen_.emplace(*rig_.player, Video::Size{960, 540});
        require(screen_->comesToShow(1), "the first frame does not come");
        if (card_) {
            const std::optional<int64_t> first = screen_->latest()->frameTime;
            const std::optional<int64_t> second = screen_->locate(2 / kRate).frameTime;
            require(first && second && screen_->latest()->number == 2, "the frames have no times");
            card_->calibrate(*first, 1, *second);
        }
    }

    /// From the locate to its frame, in seconds.
    double locate(int frame)
    {
        const double askedAt = Platform::millisecondTimerSeconds();
        if (card_) {
            card_->takeHistory();
            rig_.transport().locate(frame / kRate);
            double shownAt = 0;
            require(Test::waitUntil([&] {
                        for (const Picture& picture : card_->takeHistory()) {
                            if (picture.number == frame)
                                shownAt = picture.presentedAt;
                        }
                        return shownAt != 0;
                    }),
                    "frame " + std::to_string(frame) + " not shown on the card");
            return shownAt - askedAt;
        }
        const Test::Shown shown = screen_->locate(frame / kRate);
        require(shown.number == frame || screen_->comesToShow(frame), "frame " + std::to_string(frame) + " not shown");
        const std::optional<Test::Shown> latest = screen_->latest();
        return (shown.number == frame ? shown.presentedAt : latest->presentedAt) - askedAt;
    }

    /// A locate each interval, to the places that `placeAt` gives: for the length of a drag, or to `count` places.
    Drag drag(const std::function<int(int)>& placeAt, int count = 0)
    {
        takeHistory();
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
        std::vector<Picture> history;
        require(Test::waitUntil([&] {
                    std::ranges::move(takeHistory(), std::back_inserter(history));
                    return !history.empty() && history.back().number == last;
                }),
                "the drag's last place does not come");

        Drag result;
        std::set<int> shown;
        for (const Picture& picture : history) {
            if (picture.presentedAt <= lastAskedAt && asked.contains(picture.number))
                shown.insert(picture.number);
            if (picture.number == last && result.settleSeconds == 0)
                result.settleSeconds = picture.presentedAt - lastAskedAt;
        }
        result.pictures = static_cast<int>(shown.size());
        return result;
    }

private:
    /// Of the card if there is one, else of the window.
    std::vector<Picture> takeHistory()
    {
        if (card_)
            return card_->takeHistory();
        std::vector<Picture> pictures;
        for (const Test::Shown& shown : screen_->takeHistory())
            pictures.push_back({shown.number, shown.presentedAt});
        return pictures;
    }

    Test::PlayerRig rig_;
    std::optional<CardStills> card_;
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

/// In the window alone, and on a card beside it.
void jumpingDrag(Report& report)
{
    for (const bool onACard : {false, true}) {
        DraggedPlayer player(onACard);
        const double locate = locateTime(player);
        const Drag drag = player.drag(jumpingPlace);
        const double seconds = std::chrono::duration<double>(kDragLength).count();
        const std::string output = onACard ? "/card" : "";
        report.add("pictures-per-second" + output, atLeast(0.7), drag.pictures / seconds, 1 / locate, "pictures/s",
                   "1 / a locate's time");
        report.add("settle" + output, atMost(2), 1000 * drag.settleSeconds, 1000 * locate, "ms", "a locate");
    }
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
