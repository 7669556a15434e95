#include "host/card_output.h"
#include "tests/support/clips.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/linux/held_decoder.h"
#include "tests/support/player_rig.h"
#include "tests/support/sanitizers.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

// A drag passes places faster than their frames decode. Here the decoder is held while the drag moves on, so that the
// locates outpace it on any machine, however loaded: each decode under way must still end with its picture.

namespace Tollerwyn::Test {
namespace {

struct DragRow {
    const char* name;
    NumberedClip clip;
    double rate;
    std::vector<int> places;
    /// Whether the host says that it scrubs; one that only locates must see the same.
    bool scrubs = false;
    /// Whether a card shows the drag beside the window.
    bool onACard = false;

    friend void PrintTo(const DragRow& row, std::ostream* out) { *out << row.name; }
};

/// How many locates come while one frame decodes: as with a locate every 150 ms, and every 40 ms, in long groups.
constexpr int kLocatesPerDecode[] = {2, 6};

std::vector<int> forwardsFrom(int first, int count)
{
    std::vector<int> places;
    for (int frame = first; frame < first + count; ++frame)
        places.push_back(frame);
    return places;
}

std::vector<int> backwardsFrom(int last, int count)
{
    std::vector<int> places = forwardsFrom(last - count + 1, count);
    std::ranges::reverse(places);
    return places;
}

/// From one group to the next of three, and back to the first, each time later in the group.
std::vector<int> jumpingAmong(std::initializer_list<int> groupStarts, int count)
{
    std::vector<int> places;
    for (int i = 0; std::ssize(places) < count; ++i)
        places.push_back(groupStarts.begin()[i % groupStarts.size()] + 1 + (7 * i) % 48);
    return places;
}

/// The stills of a simulated card beside the window, by their frame numbers.
class CardStills {
public:
    explicit CardStills(PlayerRig& rig)
    {
        rig.application.cardDriver().plug(card_);
        rig.application.cardDriver().waitUntilReported();
        output_ = Host::cardOutputsOf(*rig.player).at(0);
        output_->selectModeAt(0);
        enabled_ = output_->setEnabled(true) == Result::Ok;
    }

    bool isEnabled() const { return enabled_; }
    /// Of the latest still, or kBlack before there is one.
    int latest() const
    {
        const std::vector<int> stills = history();
        return stills.empty() ? kBlack : stills.back();
    }
    std::vector<int> history() const
    {
        std::vector<int> numbers;
        for (const Platform::DisplayedFrame& frame : card_->displayed()) {
            if (frame.time)
                continue;
            const auto rowBytes = static_cast<uint32_t>(frame.rowBytes);
            const Graphics::MemPlane plane{const_cast<uint8_t*>(frame.pixels.data()), rowBytes, rowBytes / kSize.width,
                                           kSize.width, kSize.height};
            numbers.push_back(frameNumberOf(plane, Video::PixelFormat::Uyvy));
        }
        return numbers;
    }

private:
    static constexpr Video::Size kSize{192, 108};
    const Platform::ComPtr<Platform::SimulatedCard> card_ = Platform::makeSimulatedCard(
        {.modes = {{bmdModeHD1080p25, L"25", kSize.width, kSize.height, 1000, 25000}}, .keepsPictures = true});
    IPtr<Video::IVideoOutputSettings> output_;
    bool enabled_ = false;
};

/// What an output shows: the window's latest picture, or the card's latest still.
struct ShownOn {
    const char* name;
    std::function<int()> latest;
    std::function<std::vector<int>()> history;
};

class Dragging : public testing::TestWithParam<DragRow> {};

TEST_P(Dragging, EachDecodeUnderWayEndsWithItsPictureAndTheLastPlaceComesAfter)
{
    const auto& [name, clip, rate, places, scrubs, onACard] = GetParam();
    const HeldH264Decoders decoders;
    DecoderHold& hold = decoders.hold();
    PlayerRig rig(rate);
    rig.addClip(makeClip(clip));
    std::optional<CardStills> card;
    if (onACard) {
        card.emplace(rig);
        ASSERT_TRUE(card->isEnabled());
    }
    rig.transport().locate(1 / rate);
    Screen screen(*rig.player);
    const HoldReleasedAtEnd released(hold);
    std::vector<ShownOn> outputs{{"the window", [&] { return screen.latest() ? screen.latest()->number : kBlack; },
                                  [&] {
                                      std::vector<int> numbers;
                                      for (const Shown& shown : screen.takeHistory())
                                          numbers.push_back(shown.number);
                                      return numbers;
                                  }}};
    if (card)
        outputs.push_back({"the card", [&] { return card->latest(); }, [&] { return card->history(); }});
    const auto allShow = [&](const auto& isShown) {
        return waitUntil([&] {
            return std::ranges::all_of(outputs, [&](const ShownOn& output) { return isShown(output.latest()); });
        });
    };
    ASSERT_TRUE(allShow([](int number) { return number == 1; }));
    // The first samples tell where the frames' times start, and how long a frame lasts, in the decoder's units. A card
    // that joins may have them decoded once more.
    std::vector<LONGLONG> firstTimes = hold.takeInputTimes();
    std::ranges::sort(firstTimes);
    firstTimes.erase(std::unique(firstTimes.begin(), firstTimes.end()), firstTimes.end());
    ASSERT_GE(firstTimes.size(), 2U);
    const auto timeOf = [&](int frame) { return firstTimes[0] + frame * (firstTimes[1] - firstTimes[0]); };

    if (scrubs)
        rig.control().setMode(Video::PlaybackMode::Scrubbing);
    // Held in the decode for the first place, not in that of the frames after frame 1.
    hold.arm(0, timeOf(30));
    rig.transport().locate(places[0] / rate);
    ASSERT_TRUE(waitUntil([&] { return hold.isHolding(); }));
    std::set<int> asked{0, 1, places[0]};
    size_t running = 0;
    size_t next = 1;
    for (int cycle = 0; next < places.size(); ++cycle) {
        const int locates = kLocatesPerDecode[cycle % std::size(kLocatesPerDecode)];
        for (int i = 0; i < locates && next < places.size(); ++i) {
            asked.insert(places[next]);
            rig.transport().locate(places[next++] / rate);
        }
        // The decode under way goes on until its frame has come, and the next one is held at its first sample. A
        // picture of the decode under way, or of a place that the drag reached since, must come while it is held: one
        // that only comes with the next decode leaves the picture behind the drag, however long the decodes take.
        std::vector<std::set<int>> passed;
        for (const ShownOn& output : outputs) {
            passed.emplace_back(places.begin() + static_cast<ptrdiff_t>(running),
                                places.begin() + static_cast<ptrdiff_t>(next));
            passed.back().erase(output.latest());
        }
        hold.letThroughUntilOutput(timeOf(places[running]));
        ASSERT_TRUE(waitUntil([&] { return hold.isHolding(); }))
            << "the decode of frame " << places[running] << " did not end with its frame";
        for (size_t index = 0; index < outputs.size(); ++index) {
            EXPECT_TRUE(waitUntil([&] { return passed[index].contains(outputs[index].latest()); }))
                << "no picture came on " << outputs[index].name << " of frames " << places[running] << " to "
                << places[next - 1];
        }
        ASSERT_TRUE(hold.isHolding()) << "the picture of frames " << places[running] << " to " << places[next - 1]
                                      << " came only with the decode after them";
        running = next - 1;
    }
    hold.release();
    const int lastPlace = places.back();
    EXPECT_TRUE(allShow([&](int number) { return number == lastPlace; })) << "the last place";
    for (const ShownOn& output : outputs) {
        // Black, until the first picture, is only the want of one.
        const std::vector<int> history = output.history();
        for (auto number = std::ranges::find_if(history, [](int shown) { return shown != kBlack; });
             number != history.end(); ++number)
            EXPECT_TRUE(asked.contains(*number)) << "frame " << *number << " was never asked for, on " << output.name;
    }
}

// Under a sanitizer each long decode of 2160p takes many seconds.
constexpr bool kTakes2160p = !kSanitized;

std::vector<DragRow> dragRows()
{
    constexpr int kPlaces = 17;
    const NumberedClip openGroups = openGroupsClip();
    std::vector<DragRow> rows{
        {"OpenGroupsForwards", openGroups, 25, forwardsFrom(3010, kPlaces)},
        {"OpenGroupsBackwards", openGroups, 25, backwardsFrom(7449, kPlaces)},
        {"OpenGroupsJumping", openGroups, 25, jumpingAmong({3000, 5000, 7400}, kPlaces)},
        {"OpenGroupsBackwardsScrubbing", openGroups, 25, backwardsFrom(7449, kPlaces), true},
        {"OpenGroupsJumpingScrubbing", openGroups, 25, jumpingAmong({3000, 5000, 7400}, kPlaces), true},
        {"OpenGroupsForwardsOnACard", openGroups, 25, forwardsFrom(3010, kPlaces), false, true},
        {"OpenGroupsBackwardsScrubbingOnACard", openGroups, 25, backwardsFrom(7449, kPlaces), true, true},
        {"OpenGroupsJumpingOnACard", openGroups, 25, jumpingAmong({3000, 5000, 7400}, kPlaces), false, true},
    };
    if (kTakes2160p) {
        const NumberedClip longGroups = longGroups2160pClip();
        rows.push_back({"LongGroups2160pForwards", longGroups, 25, forwardsFrom(200, kPlaces)});
        rows.push_back({"LongGroups2160pBackwards", longGroups, 25, backwardsFrom(249, kPlaces)});
        rows.push_back({"LongGroups2160pJumping", longGroups, 25, jumpingAmong({200, 450, 700}, kPlaces)});
        rows.push_back({"LongGroups2160pForwardsOnACard", longGroups, 25, forwardsFrom(200, kPlaces), false, true});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(, Dragging, testing::ValuesIn(dragRows()), testing::PrintToStringParamName());

} // namespace
} // namespace Tollerwyn::Test
