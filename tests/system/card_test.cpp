// Playback on the simulated card. Card and transport both have manual clocks, so the load of the machine plays no part.

#include "host/card_output.h"
#include "host/media_file.h"
#include "platform/clock.h"
#include "platform/compute_program.h"
#include "platform/text.h"
#include "sample/source/video/texture_interfaces.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/host_program.h"
#include "tests/support/player_rig.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <future>
#include <numeric>

namespace Tollerwyn::Test {
namespace {

using namespace Host;
using Platform::DisplayedFrame;

constexpr Size kSize{192, 108};

// Each of the card's two modes is listed in its pixel formats; the 10-bit one only where something can make it.
constexpr std::string_view kYuv25 = "25 - 8-Bit Y'CbCr";
constexpr std::string_view kRgb25 = "25 - 8-Bit RGB";
constexpr std::string_view kV210At25 = "25 - 10-Bit Y'CbCr";
constexpr std::string_view kYuv24 = "23.98 - 8-Bit Y'CbCr";

int numberOf(DisplayedFrame frame)
{
    const auto rowBytes = static_cast<uint32_t>(frame.rowBytes);
    const Graphics::MemPlane plane{frame.pixels.data(), rowBytes, rowBytes / kSize.width, kSize.width, kSize.height};
    return frameNumberOf(plane, frame.pixelFormat == bmdFormat10BitYUV ? PixelFormat::V210 : PixelFormat::Uyvy);
}

/// Stands in for the layer that draws the video. The module waits little or not at all for a decoder that has fallen
/// behind; this does.
struct PatientLayer final : Implements<IDrawHandler> {
    PatientLayer(IPlaybackModel& model, IVideoOutputSettings& output, Platform::SimulatedCard& card)
        : model(model), card(card)
    {
        adopt(query<IVideoOutputProperties>(&output)->createRendererHandle())
            ->addDrawHandler(kFrameDrawHandlerId, IPtr(this).take(), frames.put());
    }

    void draw(const DrawContext* context) override
    {
        const auto stream = adopt(model.findSample(0, context->outputId));
        FrameRef frame = context->frame;
        frame.tag = !frame.running;
        const auto isDecoded = [&] { return stream && stream->query(frame, context->deviceHandle).valid; };
        const bool isScheduled = frame.referenceTime != 0;
        // A still or a preroll frame may have been overtaken, and never come.
        EXPECT_TRUE(waitUntil([&] { return isDecoded() || !isScheduled; }));
        frames->draw(context);
        ++drawn;
        drawnWhileStopped += card.status().playing ? 0 : 1;
        drawnAhead = context->frame.running && !isScheduled ? drawnAhead + 1 : 0;
        // A hook may arm the next one.
        if (Hook* hook = next.load(); hook && (*hook)(context->frame))
            next.compare_exchange_strong(hook, nullptr);
    }

    IPlaybackModel& model;
    Platform::SimulatedCard& card;
    IPtr<IDrawHandler> frames;
    /// Called after each picture until it answers true.
    using Hook = std::function<bool(const FrameRef& frame)>;
    std::atomic<Hook*> next = nullptr;
    std::atomic<int> drawn = 0;
    /// Before the card's clock started: those that make a card start late.
    std::atomic<int> drawnWhileStopped = 0;
    /// Pictures of play drawn for a place rather than a time, as a preroll is, since the last other picture.
    std::atomic<int> drawnAhead = 0;
};

/// A window beside the card, which notes the number that it last showed.
struct NumberWindow {
    explicit NumberWindow(const Player& player)
        : view(player, window, [this](const Presented& presented) {
              const Bitmap& picture = presented.picture;
              number =
                  readFrameNumber(kSize.width, kSize.height, [&](int x, int y) { return greenOf(picture.at(x, y)); });
          })
    {}

    std::atomic<int> number = -1;
    Window window{kSize};
    PlayerView view;
};

class Card : public testing::Test {
protected:
    void startPlayer(const std::string& rate = "25")
    {
        // The card is located and stopped on, and so needs a clip that any system's decoder seeks in.
        NumberedClip clip = seekableClip();
        clip.width = kSize.width;
        clip.height = kSize.height;
        clip.frames = 100;
        clip.rate = rate;
        file.emplace(application, makeClip(clip));
        video = file->video();
        track = makeObject<Track>(std::vector<Clip>{{video.handle, 0, video.duration()}});
        player.emplace(application, video.frameRate);
        player->addTrack(*track);
    }

    void plugIn()
    {
        driver.plug(card);
        driver.waitUntilReported();
        output = cardOutputsOf(*player).at(0);
        layer = makeObject<PatientLayer>(*player->device().getPlaybackModel(), *output, *card);
    }

    /// The index of the mode whose label begins so, or -1.
    int modeAt(std::string_view label) const
    {
        for (int32_t index = 0; index < output->getModeCount(); ++index) {
            if (Platform::wideToUtf8(output->getModeLabelAt(index)).starts_with(label))
                return index;
        }
        return -1;
    }

public:
    /// How a host presses play.
    enum class Start {
        AfterThePreroll, ///< The first tick comes when the card holds its preroll.
        WithTheTick,     ///< The first tick comes with the start, some time after the still.
        AsTheStillComes, ///< The same, as the still is drawn.
    };

protected:
    /// Enables the card and plays from frame 10. The transport then runs on while the card draws, each picture taking
    /// as long as one of 1080p on the processor, and a card that starts late has the transport ahead of it. The card
    /// holds its preroll when this returns. Unless play is pressed as the still comes, `beforeTheStart` is called just
    /// before it is pressed.
    void play(std::string_view label = kYuv25, Start start = Start::AfterThePreroll,
              const std::function<void()>& beforeTheStart = {})
    {
        constexpr double kDrawingSeconds = 0.006;
        const int mode = modeAt(label);
        output->selectModeAt(mode);
        ASSERT_EQ(output->getCurrentModeIndex(), mode);
        ASSERT_EQ(output->setEnabled(true), Result::Ok);
        if (start == Start::AsTheStillComes)
            pressPlayAsTheStillOf(10);
        locate(10);
        // A still that a start overtakes is not shown.
        if (start != Start::AsTheStillComes) {
            ASSERT_TRUE(comesToShowStill(10));
        }
        if (start == Start::WithTheTick) {
            // Time enough for the pictures after the still.
            ASSERT_TRUE(waitUntil([&] { return layer->drawnAhead == 4; }));
        }
        if (start != Start::AsTheStillComes) {
            if (beforeTheStart)
                beforeTheStart();
            drawnBeforePlay = layer->drawnWhileStopped.load();
            transport.start();
            if (start == Start::AfterThePreroll) {
                ASSERT_TRUE(waitUntil([&] { return card->status().framesHeld == 4; }));
            }
            tick(0);
        }
        ASSERT_TRUE(waitUntil([&] { return card->status().playing; }));
        if (start != Start::AfterThePreroll)
            origin = origin + kDrawingSeconds * (layer->drawnWhileStopped - drawnBeforePlay);
        ASSERT_TRUE(waitUntil([&] { return card->status().framesHeld == 4; }));
    }

    /// Has play pressed, with its first tick unless `ticks` is false, as the layer draws the still of that frame:
    /// before anything after the still has been drawn, however fast this thread gets to run. Then `then` is called
    /// after each picture until it answers true.
    void pressPlayAsTheStillOf(int frame, PatientLayer::Hook then = {}, bool ticks = true)
    {
        afterPress = std::move(then);
        pressPlay = [this, frame, ticks](const FrameRef& drawn) {
            if (drawn.running || std::abs(drawn.position - video.timeOf(frame)) > 1e-6)
                return false;
            drawnBeforePlay = layer->drawnWhileStopped.load();
            if (afterPress)
                layer->next = &afterPress;
            transport.start();
            if (ticks)
                tick(0);
            return true;
        };
        layer->next = &pressPlay;
    }

    /// Plays the enabled card from a place before the clip, where it shows black, with the first tick after the
    /// preroll.
    void playBeforeTheClip(double position)
    {
        origin = position;
        transport.locate(position);
        ASSERT_TRUE(waitUntil([&] { return !card->displayed().empty(); }));
        transport.start();
        ASSERT_TRUE(waitUntil([&] { return card->status().framesHeld == 4; }));
        tick(0);
        ASSERT_TRUE(waitUntil([&] { return card->status().playing; }));
    }

    void locate(int frame, double streamSeconds = 0)
    {
        origin = video.timeOf(frame) - streamSeconds;
        transport.locate(video.timeOf(frame));
    }

    void tick(double streamSeconds) { transport.tick(origin + streamSeconds, Platform::millisecondTimerSeconds()); }

    /// Moves the card's clock on, one frame at a time.
    void runPeriods(int first, int last, BMDTimeValue duration = 1000)
    {
        for (int period = first; period <= last; ++period)
            card->advanceTo(period * duration);
    }

    /// After a restart the module may start the card more than once. Runs it until it shows the transport's frame. The
    /// card's clock moves on only while the card holds its whole preroll: a real one gives the module a period for
    /// each frame of it that is drawn once it runs.
    bool catchesUpWith(int frame)
    {
        return waitUntil([&] {
            transport.tick(transport.position(), Platform::millisecondTimerSeconds());
            const std::optional<BMDTimeValue> time =
                card->status().playing ? card->displayed().back().time : std::nullopt;
            if (!time || card->status().framesHeld != 4)
                return false;
            const int period = static_cast<int>(*time / 1000);
            locate(frame - 5, video.timeOf(period));
            runPeriods(period + 1, period + 5);
            return numberOf(card->displayed().back()) == frame;
        });
    }

    bool comesToShowStill(int number)
    {
        return waitUntil([&] {
            const auto frames = card->displayed();
            return !frames.empty() && !frames.back().time && numberOf(frames.back()) == number;
        });
    }

    /// Of the scheduled frames that have gone out.
    std::vector<int> numbersShown()
    {
        std::vector<int> numbers;
        for (const DisplayedFrame& frame : card->displayed()) {
            if (frame.time)
                numbers.push_back(numberOf(frame));
        }
        return numbers;
    }

    void expectSteadyPlay(std::string_view mode, BMDPixelFormat format, BMDTimeValue duration,
                          Start start = Start::AfterThePreroll)
    {
        plugIn();
        ASSERT_NO_FATAL_FAILURE(play(mode, start));
        runPeriods(1, 39, duration);
        std::vector<int> numbers;
        std::vector<BMDTimeValue> times;
        for (int period = 0; period < 43; ++period) {
            numbers.push_back(10 + period);
            times.push_back(period * duration);
        }
        numbers.resize(40);
        EXPECT_EQ(numbersShown(), numbers);
        EXPECT_EQ(card->scheduledTimes(), times);
        EXPECT_EQ(card->displayed().back().pixelFormat, format);

        transport.stop();
        EXPECT_TRUE(comesToShowStill(49));
        locate(77);
        EXPECT_TRUE(comesToShowStill(77));
    }

    void expectCardReleased()
    {
        EXPECT_TRUE(waitUntil([&] { return card->status().framesHeld == 0; }));
        EXPECT_FALSE(card->status().enabledMode);
    }

    Application application{{.ticks = Transport::Ticks::Manual}};
    Transport& transport = application.context().transport();
    Platform::SimulatedDriver& driver = application.cardDriver();
    /// The position of the transport at the card's time 0.
    std::atomic<double> origin = 0;
    /// The pictures that the layer had drawn while the card was stopped when play was pressed.
    std::atomic<int> drawnBeforePlay = 0;
    PatientLayer::Hook pressPlay;
    PatientLayer::Hook afterPress;
    const Platform::ComPtr<Platform::SimulatedCard> card = Platform::makeSimulatedCard({
        .modes = {{bmdModeHD1080p25, L"25", kSize.width, kSize.height, 1000, 25000},
                  {bmdModeHD1080p2398, L"23.98", kSize.width, kSize.height, 1001, 24000},
                  {bmdModeHD1080p2997, L"29.97", kSize.width, kSize.height, 1001, 30000},
                  {bmdModeHD1080p50, L"50", kSize.width, kSize.height, 1000, 50000},
                  {bmdModeHD1080p5994, L"59.94", kSize.width, kSize.height, 1001, 60000}},
        .keepsPictures = true,
        .manualClock = true,
        .onClockRead = [this](double seconds) { tick(seconds); },
    });
    std::optional<MediaFile> file;
    VideoStream video;
    IPtr<Track> track;
    std::optional<Player> player;
    IPtr<IVideoOutputSettings> output;
    IPtr<PatientLayer> layer;
};

TEST_F(Card, ShowsEveryFrameWhenItIsDueIn2vuy)
{
    startPlayer();
    expectSteadyPlay(kYuv25, bmdFormat8BitYUV, 1000);
}

TEST_F(Card, ShowsEveryFrameWhenItIsDueInBgra)
{
    startPlayer();
    expectSteadyPlay(kRgb25, bmdFormat8BitBGRA, 1000);
}

TEST_F(Card, ShowsEveryFrameWhenItIsDueInV210)
{
    if (!Platform::canCompileComputeShaders())
        GTEST_SKIP() << "This system's compiler has no compute shaders.";
    startPlayer();
    expectSteadyPlay(kV210At25, bmdFormat10BitYUV, 1000);
}

TEST_F(Card, ShowsEveryFrameWhenItIsDueAtAFractionalRate)
{
    startPlayer("24000/1001");
    expectSteadyPlay(kYuv24, bmdFormat8BitYUV, 1001);
}

/// A clip's rate, and the card's mode of that rate with its frame duration in the mode's time scale.
struct RateAndMode {
    std::string rate;
    std::string_view mode;
    BMDTimeValue duration;
};

void PrintTo(const RateAndMode& rate, std::ostream* out)
{
    *out << rate.rate << " frames a second";
}

class CardAtEachRate : public Card, public testing::WithParamInterface<std::tuple<RateAndMode, Card::Start>> {};

// With the tick: the start and its first tick come together, and a card that drew its preroll only then would start
// more than a frame after the transport at 50 frames a second and more. As the still comes: nothing after the still has
// been drawn ahead yet, so the card starts with the tick and draws the rest as it runs.
TEST_P(CardAtEachRate, ShowsEveryFrameFromTheFirstWhenItStartsFromAStop)
{
    const auto& [rate, start] = GetParam();
    startPlayer(rate.rate);
    expectSteadyPlay(rate.mode, bmdFormat8BitYUV, rate.duration, start);
}

std::string nameOfRateAndStart(const testing::TestParamInfo<CardAtEachRate::ParamType>& row)
{
    const auto& [rate, start] = row.param;
    std::string name = rate.rate + (start == Card::Start::WithTheTick ? "WithTheTick" : "AsTheStillComes");
    if (const size_t slash = name.find('/'); slash != std::string::npos)
        name.replace(slash, 1, "Over");
    return name;
}

INSTANTIATE_TEST_SUITE_P(FromAStop, CardAtEachRate,
                         testing::Combine(testing::Values(RateAndMode{"25", kYuv25, 1000},
                                                          RateAndMode{"30000/1001", "29.97 - 8-Bit Y'CbCr", 1001},
                                                          RateAndMode{"50", "50 - 8-Bit Y'CbCr", 1000},
                                                          RateAndMode{"60000/1001", "59.94 - 8-Bit Y'CbCr", 1001}),
                                          testing::Values(Card::Start::WithTheTick, Card::Start::AsTheStillComes)),
                         nameOfRateAndStart);

TEST_F(Card, StartsBeforeTheClipAndShowsEachOfItsFramesInTime)
{
    startPlayer();
    plugIn();
    output->selectModeAt(modeAt(kYuv25));
    ASSERT_EQ(output->getCurrentModeIndex(), modeAt(kYuv25));
    ASSERT_EQ(output->setEnabled(true), Result::Ok);
    // A second before the clip, which starts at the card's period 25.
    ASSERT_NO_FATAL_FAILURE(playBeforeTheClip(-1));
    runPeriods(1, 74);

    std::vector<int> numbers = numbersShown();
    ASSERT_EQ(numbers.size(), 75U);
    numbers.erase(numbers.begin(), numbers.begin() + 25);
    std::vector<int> frames(50);
    std::iota(frames.begin(), frames.end(), 0);
    EXPECT_EQ(numbers, frames);
    const Platform::SimulatedCardStatus status = card->status();
    EXPECT_EQ(status.late, 0U);
    EXPECT_EQ(status.dropped, 0U);
    EXPECT_EQ(status.starved, 0U);
}

TEST_F(Card, StartsWhenTheTransportStartsBeforeZeroAndDrawsWithTheModulesOwnLayer)
{
    startPlayer();
    driver.plug(card);
    driver.waitUntilReported();
    output = cardOutputsOf(*player).at(0);
    ASSERT_EQ(output->setEnabled(true), Result::Ok);
    ASSERT_NO_FATAL_FAILURE(playBeforeTheClip(-0.08));

    // Nothing here waits for the decoder, so a frame may come a period late; but each comes in its turn.
    int period = 0;
    EXPECT_TRUE(waitUntil([&] {
        card->advanceTo(++period * 1000);
        return numberOf(card->displayed().back()) >= 10;
    }));
    std::vector<int> numbers = numbersShown();
    std::erase_if(numbers, [](int number) { return number < 0; });
    EXPECT_TRUE(std::ranges::is_sorted(numbers)) << testing::PrintToString(numbers);
    EXPECT_FALSE(numbers.empty());
}

TEST_F(Card, SkipsSlotsThatAreTooNear)
{
    startPlayer();
    plugIn();
    EXPECT_DOUBLE_EQ(query<IVideoOutputProperties>(output)->getExtraDelay(), 120);
    ASSERT_NO_FATAL_FAILURE(play());
    card->advanceTo(1500);
    card->advanceTo(3900);
    EXPECT_EQ(card->scheduledTimes(), (std::vector<BMDTimeValue>{0, 1000, 2000, 3000, 4000, 6000, 7000}));
    runPeriods(4, 7);
    EXPECT_EQ(numbersShown(), (std::vector{10, 11, 12, 13, 14, 16, 17}));
}

/// When the card's offset is set: before the still, or once the preroll has been drawn ahead without it.
class CardWithAnOffset : public Card, public testing::WithParamInterface<bool> {};

// The still has none; the pictures of play have it, also those drawn ahead before it changed, which are drawn again.
TEST_P(CardWithAnOffset, AddsItDuringPlayButNotToAStill)
{
    const bool setAfterThePreroll = GetParam();
    startPlayer();
    plugIn();
    const auto setOffset = [&] { query<IVideoOutputProperties>(output)->setMilliSecondOffset(80); };
    if (!setAfterThePreroll)
        setOffset();
    const std::function<void()> beforeTheStart = setAfterThePreroll ? std::function<void()>(setOffset) : nullptr;
    ASSERT_NO_FATAL_FAILURE(
        play(kYuv25, setAfterThePreroll ? Start::WithTheTick : Start::AfterThePreroll, beforeTheStart));
    runPeriods(1, 5);
    // The end of the preroll lies between what is decoded for the still and what is decoded for play.
    EXPECT_THAT(numbersShown(), testing::ElementsAre(12, 13, testing::_, testing::_, 16, 17));
}

std::string nameOfWhenTheOffsetIsSet(const testing::TestParamInfo<bool>& when)
{
    return when.param ? "ChangedAfterThePrerollWasDrawnAhead" : "SetBeforeTheStill";
}

INSTANTIATE_TEST_SUITE_P(, CardWithAnOffset, testing::Bool(), nameOfWhenTheOffsetIsSet);

TEST_F(Card, RunsBesideAWindowThatCarriesOnWhenItIsUnplugged)
{
    startPlayer();
    NumberWindow window(*player);
    plugIn();
    ASSERT_NO_FATAL_FAILURE(play());
    runPeriods(1, 5);
    EXPECT_EQ(numbersShown(), (std::vector{10, 11, 12, 13, 14, 15}));
    EXPECT_TRUE(waitUntil([&] { return tick(0.2), window.number == 15; }));

    driver.unplug(card);
    driver.waitUntilReported();
    EXPECT_TRUE(cardOutputsOf(*player).empty());
    EXPECT_NE(output->setEnabled(true), Result::Ok);
    expectCardReleased();
    EXPECT_TRUE(waitUntil([&] { return tick(0.4), window.number == 20; }));
}

TEST_F(Card, FollowsALoopAndAModeChangeAfterIt)
{
    startPlayer();
    // With another output enabled, the module's clock does not start afresh when the card changes its mode.
    const NumberWindow window(*player);
    plugIn();
    ASSERT_NO_FATAL_FAILURE(play());
    runPeriods(1, 2);
    locate(60, 0.08);
    runPeriods(3, 8);
    EXPECT_EQ(numbersShown(), (std::vector{10, 11, 12, 13, 14, 15, 64, 65, 66}));

    ASSERT_EQ(output->selectModeAt(modeAt(kRgb25)), Result::Ok);
    EXPECT_TRUE(catchesUpWith(70));
    EXPECT_EQ(card->displayed().back().pixelFormat, bmdFormat8BitBGRA);

    // Enabled between a locate and its first tick.
    ASSERT_EQ(output->setEnabled(false), Result::Ok);
    locate(30);
    ASSERT_EQ(output->setEnabled(true), Result::Ok);
    EXPECT_TRUE(catchesUpWith(35));
}

TEST_F(Card, KeepsItsModeWhenAnotherIsRefused)
{
    startPlayer();
    plugIn();
    ASSERT_NO_FATAL_FAILURE(play());
    card->refuseMode(bmdModeHD1080p2398);
    EXPECT_NE(output->selectModeAt(modeAt(kYuv24)), Result::Ok);
    EXPECT_EQ(output->getCurrentModeIndex(), modeAt(kYuv25));
    EXPECT_TRUE(catchesUpWith(15));
    EXPECT_EQ(card->status().enabledMode, bmdModeHD1080p25);

    // Alone, it restarts the module's clock.
    ASSERT_EQ(output->selectModeAt(modeAt(kRgb25)), Result::Ok);
    EXPECT_TRUE(catchesUpWith(25));
    EXPECT_EQ(card->scheduledTimes().back() - *card->displayed().back().time, 3000);
}

// A locate comes before the frames of a preroll cut short have been drawn into their kept slots: they are no longer
// the pictures of the place, but the card needs them all the same.
TEST_F(Card, KeepsEveryFrameOfItsPrerollWhenALocateComesBeforeTheRestIsDrawn)
{
    startPlayer();
    plugIn();
    ASSERT_EQ(output->setEnabled(true), Result::Ok);
    // With the first picture of play.
    pressPlayAsTheStillOf(10, [this](const FrameRef&) {
        locate(60);
        return true;
    });
    locate(10);
    ASSERT_TRUE(waitUntil([&] { return card->status().playing; }));
    EXPECT_TRUE(waitUntil([&] { return card->status().framesHeld == 4; }));
    runPeriods(1, 8);
    EXPECT_EQ(card->scheduledTimes().back() - *card->displayed().back().time, 3000);
    // No slot went without a picture, and the card's own reach the new place as soon as a preroll drawn in full would.
    EXPECT_EQ(card->status().starved, 0U);
    const std::vector<int> numbers = numbersShown();
    ASSERT_EQ(numbers.size(), 9U);
    EXPECT_EQ(numbers.front(), 10);
    EXPECT_THAT(std::vector(numbers.end() - 5, numbers.end()), testing::ElementsAre(64, 65, 66, 67, 68));
}

// What comes as the preroll is drawn neither starts the card nor ends the start, and the first tick comes only once the
// card holds the preroll.
TEST_F(Card, DrawsItsWholePrerollBeforeItsFirstTickWhenARedrawIsAskedForMeanwhile)
{
    startPlayer();
    plugIn();
    ASSERT_EQ(output->setEnabled(true), Result::Ok);
    pressPlayAsTheStillOf(
        10, [this](const FrameRef&) { return query<IVideoOutputProperties>(output)->requestRedraw(); }, false);
    locate(10);
    EXPECT_TRUE(waitUntil([&] { return card->status().framesHeld == 4; }));
    tick(0);
    ASSERT_TRUE(waitUntil([&] { return card->status().playing; }));
    runPeriods(1, 5);
    EXPECT_EQ(numbersShown(), (std::vector{10, 11, 12, 13, 14, 15}));
}

// The card is behind the transport: a redraw of the place that it shows comes before the locate that has moved on. Its
// still carries the serial of that place's locate: with the newer one the slot reader would take it for a still of the
// new place that had its own frame, and give the other outputs no picture of the places between.
TEST_F(Card, ARedrawOfAPlaceThatTheTransportHasLeftIsAStillOfThatPlace)
{
    startPlayer();
    plugIn();
    ASSERT_EQ(output->setEnabled(true), Result::Ok);
    std::atomic<uint64_t> stillSerial = 0, redrawnSerial = 0;
    std::atomic<double> redrawnAt = -1;
    PatientLayer::Hook redrawn = [&](const FrameRef& drawn) {
        if (drawn.running)
            return false;
        redrawnAt = drawn.position;
        redrawnSerial = drawn.serial;
        return true;
    };
    PatientLayer::Hook moveOn = [&](const FrameRef& drawn) {
        if (drawn.running || std::abs(drawn.position - video.timeOf(10)) > 1e-6)
            return false;
        stillSerial = drawn.serial;
        layer->next = &redrawn;
        query<IVideoOutputProperties>(output)->requestRedraw();
        locate(60);
        return true;
    };
    layer->next = &moveOn;
    locate(10);
    ASSERT_TRUE(comesToShowStill(60));
    ASSERT_NEAR(redrawnAt, video.timeOf(10), 1e-6) << "the redraw did not come first";
    EXPECT_EQ(redrawnSerial, stillSerial);
}

TEST_F(Card, JoinsATransportThatIsRunning)
{
    startPlayer();
    const NumberWindow window(*player);
    transport.start();
    tick(0);
    plugIn();
    ASSERT_EQ(output->setEnabled(true), Result::Ok);
    EXPECT_TRUE(catchesUpWith(5));
}

TEST_F(Card, DisablingWaitsForTheFramesEvenIfTheCardLeavesMeanwhile)
{
    startPlayer();
    plugIn();
    ASSERT_NO_FATAL_FAILURE(play());
    std::promise<void> drawing;
    std::atomic<bool> drawn = false;
    PatientLayer::Hook holdUp = [&](const FrameRef&) {
        drawing.set_value();
        EXPECT_TRUE(waitUntil([&] { return !card->status().playing; }));
        driver.unplug(card);
        drawn = true;
        return true;
    };
    layer->next = &holdUp;
    const auto clock = std::async(std::launch::async, [&] { card->advanceTo(1000); });
    drawing.get_future().wait();

    EXPECT_EQ(output->setEnabled(false), Result::Ok);
    EXPECT_TRUE(drawn);
    // The card counts a frame until its callback has returned.
    EXPECT_LE(card->status().framesHeld, 1U);
    driver.waitUntilReported();
    EXPECT_TRUE(cardOutputsOf(*player).empty());
}

TEST_F(Card, IsFoundAtStartUpAndReleasedWhenThePlayerEnds)
{
    driver.plug(card);
    // The arrival races the player's start and end.
    for (int round = 0; round < 20; ++round)
        Player(application, 25);
    startPlayer();
    plugIn();
    ASSERT_NO_FATAL_FAILURE(play());
    runPeriods(1, 2);
    EXPECT_EQ(numbersShown(), (std::vector{10, 11, 12}));
    player.reset();
    expectCardReleased();
}

TEST_F(Card, ComesAndGoesWhileTheHostChangesEverything)
{
    startPlayer();
    const NumberWindow window(*player);
    std::atomic<bool> done = false;
    const auto ticks = std::async(std::launch::async, [&] {
        for (int step = 0; !done; ++step) {
            step % 50 == 0 ? transport.stop() : transport.start();
            step % 7 == 0 ? locate(step % 90) : tick(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int round = 0; round < 20; ++round) {
        // A real clock, fast enough for completions to meet the changes.
        const auto quick = Platform::makeSimulatedCard({.modes = {{bmdModeHD1080p25, L"", 48, 16, 1, 500}}});
        driver.plug(quick);
        driver.waitUntilReported();
        const auto settings = cardOutputsOf(*player).at(0);
        settings->setEnabled(true);
        EXPECT_TRUE(waitUntil([&] { return quick->status().shown > 4; }));
        const auto leaving = std::async(std::launch::async, [&] { driver.unplug(quick); });
        // Its second mode is its one display mode in RGB.
        round % 2 == 0 ? settings->selectModeAt(1) : settings->setEnabled(false);
        leaving.wait();
        driver.waitUntilReported();
        EXPECT_FALSE(settings->isEnabled());
    }
    done = true;
}

TEST_F(Card, IsNotMissedWhereThereIsNoDriver)
{
    driver.plug(card);
    driver.uninstall();
    startPlayer();
    NumberWindow window(*player);
    EXPECT_TRUE(cardOutputsOf(*player).empty());
    transport.start();
    EXPECT_TRUE(waitUntil([&] { return tick(0.4), window.number == 10; }));
}

TEST(CardModes, AreOfferedOnlyInWhatCanBeRenderedAndTheOthersAreNamedOnce)
{
    std::mutex mutex;
    std::vector<std::string> messages;
    const Application application({.log = [&](LogLevel, std::string_view text) {
        const std::lock_guard lock(mutex);
        messages.emplace_back(text);
    }});
    // As without compute shaders: the device draws BGRA, which the processor converts, but not into 10 bits.
    application.context().graphics().setSurfaceRoad(SurfaceRoad::PassThrough);
    const Player player(application, 25);
    const auto card = Platform::makeSimulatedCard({.modes = {{bmdModeHD1080p25, L"25", 192, 108, 1000, 25000},
                                                             {bmdModeHD1080p2398, L"23.98", 192, 108, 1001, 24000}},
                                                   .currentPixelFormat = bmdFormat10BitYUV});
    application.cardDriver().plug(card);
    application.cardDriver().waitUntilReported();
    const auto output = cardOutputsOf(player).at(0);
    std::vector<std::string> labels;
    for (int32_t index = 0; index < output->getModeCount(); ++index)
        labels.push_back(Platform::wideToUtf8(output->getModeLabelAt(index)));
    EXPECT_THAT(labels,
                testing::ElementsAre("25 - 8-Bit Y'CbCr BT709, 192x108", "25 - 8-Bit RGB BT709, 192x108",
                                     "23.98 - 8-Bit Y'CbCr BT709, 192x108", "23.98 - 8-Bit RGB BT709, 192x108"));
    EXPECT_GE(output->getCurrentModeIndex(), 0);
    const std::lock_guard lock(mutex);
    EXPECT_EQ(std::ranges::count_if(messages,
                                    [](const std::string& text) { return text.find("'v210'") != std::string::npos; }),
              1)
        << testing::PrintToString(messages);
}

TEST(PlayCommand, PlaysToTheSimulatedCard)
{
    const std::string clip = shellWord(makeClip(NumberedClip{}));
    // The host's driver is there without a card, so the module finds no card and says nothing of a missing driver.
    const CommandResult inWindow = runHost("play " + clip + " --headless --json");
    ASSERT_EQ(inWindow.exitCode, 0) << inWindow.errors;
    EXPECT_EQ(inWindow.errors.find("DeckLink"), std::string::npos) << inWindow.errors;
    EXPECT_FALSE(nlohmann::json::parse(inWindow.output).contains("late"));

    const std::string play = "play " + clip + " --output simulated-card --json --mode ";
    const CommandResult result = runHost(play + "\"PAL - 8-Bit RGB BT601, 720x576\"");
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.errors.find("DeckLink"), std::string::npos);
    const auto report = nlohmann::json::parse(result.output);
    EXPECT_EQ(report.at("expected"), 50);
    EXPECT_GT(report.at("shown"), 0);
    EXPECT_TRUE(report.at("late").is_number() && report.at("dropped").is_number());

    // Without a mode it takes one of the video's rate, and progressive before interlaced.
    NumberedClip clip2997 = seekableClip();
    clip2997.rate = "30000/1001";
    const CommandResult chosen =
        runHost("play " + shellWord(makeClip(clip2997)) + " --to 0.2 --output simulated-card --json");
    ASSERT_EQ(chosen.exitCode, 0) << chosen.errors;
    EXPECT_EQ(nlohmann::json::parse(chosen.output).at("mode"), "1080p29.97 - 8-Bit Y'CbCr BT709, 1920x1080");

    // A mode that the card lacks is a fault of the command line; the card's modes can be listed.
    const CommandResult refused = runHost(play + "SECAM");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.errors.find("the card has no mode \"SECAM\"; the nearest are \"NTSC"), std::string::npos)
        << refused.errors;
    const CommandResult listed = runHost(play + "list");
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    const auto modes = nlohmann::json::parse(listed.output);
    EXPECT_TRUE(modes.is_array() && std::ranges::count(modes, "1080p25 - 8-Bit RGB BT709, 1920x1080") == 1) << modes;
    CommandResult lines = runHost("play " + clip + " --output simulated-card --mode list");
    EXPECT_EQ(lines.exitCode, 0) << lines.errors;
    std::erase(lines.output, '\r');
    EXPECT_NE(lines.output.find("\n1080p25 - 8-Bit RGB BT709, 1920x1080\n"), std::string::npos) << lines.output;
    EXPECT_EQ(std::ranges::count(lines.output, '\n'), std::ssize(modes));
}

// How many frames come in time is load's business here; Card.StartsBeforeTheClipAndShowsEachOfItsFramesInTime counts
// them on the card's own clock. Frames that cannot be decoded are missed whatever the load.
TEST(PlayCommand, StartsTheCardBeforeTheClipAndAccountsForEachFrameOfTheRange)
{
    const TemporaryDirectory folder;
    writeDamagedJpegClip(folder / "damaged.mov", 20, 10);
    const CommandResult result = runHost("play " + shellWord(folder / "damaged.mov") +
                                         " --from -1 --to 2 --output simulated-card --json --mode \"PAL - 8-Bit Y\"");
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const auto report = nlohmann::json::parse(result.output);
    EXPECT_EQ(report.at("expected"), 50);
    // In the slots of the ten, the picture of frame 19, or an earlier one, stayed on.
    const int shown = report.at("shown"), missed = report.at("missed");
    EXPECT_TRUE(shown <= 40 && missed >= 10 && shown + missed <= 50) << report;
    EXPECT_TRUE(report.at("late").is_number() && report.at("dropped").is_number());
}

// Each frame of the range is counted once, whatever the mode. How many come in time is load's business; which frames
// the card's rate has no slot for is not.
TEST(PlayCommand, TheCardsReportAddsUpToTheRangeInEveryMode)
{
    const std::string clip = shellWord(makeClip(NumberedClip{}));
    const struct {
        const char* mode;
        int noSlot;
    } cases[] = {{"1080p60", 0}, {"1080p59.94", 0}, {"NTSC", 0}, {"1080p24", 2}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.mode);
        const CommandResult result = runHost("play " + clip + " --output simulated-card --json --mode " + test.mode);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const auto report = nlohmann::json::parse(result.output);
        int total = 0;
        for (const char* count : {"shown", "late", "dropped", "missed", "no_slot"})
            total += report.at(count).get<int>();
        EXPECT_EQ(total, 50) << report;
        EXPECT_EQ(report.at("expected"), 50);
        // A slot that a busy machine put out late shows a later place, which can leave the frame of its own place
        // without a slot that showed its time; where the card kept time, those are the frames that its rate has none
        // for.
        if (report.at("missed") == 0 && report.at("late") == 0 && report.at("dropped") == 0)
            EXPECT_EQ(report.at("no_slot"), test.noSlot) << report;
        else
            EXPECT_GE(report.at("no_slot"), test.noSlot) << report;
    }
}

TEST(CardModes, TheDefaultIsOfTheVideosSizeAndRateElseOfItsRateElseOfItsSizeAtTheNextRate)
{
    const Application application;
    const Player player(application, 25);
    const struct {
        Size size;
        double rate;
        std::string mode;
    } cases[] = {
        {{1920, 1080}, 25, "1080p25"},
        {{1920, 1080}, 50, "1080p50"},
        {{1920, 1080}, 60000.0 / 1001, "1080p59.94"},
        {{1920, 1080}, 60, "1080p60"},
        // Of its rate, at the nearest size, and progressive before interlaced.
        {{640, 360}, 60000.0 / 1001, "720p59.94"},
        {{320, 180}, 30000.0 / 1001, "1080p29.97"},
        {{1280, 720}, 24, "1080p24"},
        // Of its size, at the nearest rate that leaves out no frame, else at the nearest.
        {{1920, 1080}, 12, "1080p23.98"},
        {{1920, 1080}, 48, "1080p50"},
        {{1920, 1080}, 120, "1080p60"},
        // Of neither: the card's own.
        {{1000, 1000}, 17, "1080p25"},
    };
    for (const auto& expected : cases) {
        const CardOutput output(application, player, {"", expected.size, expected.rate});
        EXPECT_EQ(output.mode(), expected.mode + " - 8-Bit Y'CbCr" +
                                     (expected.mode.starts_with("720") ? " BT709, 1280x720" : " BT709, 1920x1080"))
            << expected.size.width << "x" << expected.size.height << " at " << expected.rate;
    }
}

} // namespace
} // namespace Tollerwyn::Test
