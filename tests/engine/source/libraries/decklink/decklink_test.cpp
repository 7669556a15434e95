/*
 * Checks frame memory, the list of card modes, playback scheduling and COM handling, the first
 * against raw clips and the next two against a simulated card. The scheduler tests share a fixture
 * that is itself the frame renderer: the scheduler calls back into it, and a test sets the hook
 * that decides what happens there. The card's clock is manual, so slots come due when a test calls
 * advanceTo, and the drawing runs within that call. Playback needs an enabled output, a frame rate
 * and scheduled frames, in that order.
 */
#include "engine/source/libraries/decklink/card_description.h"
#include "engine/source/libraries/decklink/decklink_output_provider.h"
#include "engine/source/libraries/decklink/memory_frame.h"
#include "engine/source/libraries/decklink/playback_scheduler.h"
#include "platform/clock.h"
#include "platform/decklink/simulated_card.h"
#include "platform/text.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <future>

namespace Tollerwyn::Video {
namespace {

using Platform::makeSimulatedCard;
using namespace Test;

TEST(DeckLinkMemoryFrame, StartsAsFfmpegsBlack)
{
    // At 96 pixels the rows need no padding in any of these formats: v210 packs 48 pixels into 128
    // bytes, so a row has 256. The frame can therefore be compared with the raw clip as one block.
    const struct {
        BMDPixelFormat format;
        const char* arguments;
        uintptr_t alignment;
    } cases[] = {{bmdFormat8BitYUV, "-pix_fmt uyvy422", 16},
                 {bmdFormat8BitBGRA, "-pix_fmt bgra", 16},
                 {bmdFormat8BitARGB, "-pix_fmt argb", 16},
                 {bmdFormat10BitYUV, "-c:v v210", 128}};
    for (const auto& [format, arguments, alignment] : cases) {
        const auto black = readFile(
            makeClip("black.raw", std::string("-f lavfi -i color=black:s=96x2 -frames:v 1 -f rawvideo ") + arguments));
        const auto frame = makeComObject<DeckLinkMemoryFrame>(Size{96, 2}, format);
        const Graphics::MemPlane plane = planesOf(*frame)[0];
        EXPECT_EQ(std::vector(plane.row(0), plane.row(2)), black) << arguments;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(plane.data) % alignment, 0U) << arguments;
    }
    // A v210 row is padded to whole groups of 48 pixels: 1280 needs 27 groups, and 27 * 128 = 3456
    // bytes.
    EXPECT_EQ(makeComObject<DeckLinkMemoryFrame>(Size{1280, 1}, bmdFormat10BitYUV)->GetRowBytes(), 3456);
    // A frame is made even for an empty size or an unknown format, but it has no buffer, so
    // hasBuffer() must be asked before its planes are used.
    EXPECT_FALSE(makeComObject<DeckLinkMemoryFrame>(Size{0, 0}, bmdFormat8BitYUV)->hasBuffer());
    EXPECT_FALSE(makeComObject<DeckLinkMemoryFrame>(Size{2, 2}, bmdFormatUnspecified)->hasBuffer());
}

TEST(CardDescription, ListsEachUsableModeOnce)
{
    constexpr auto k601 = bmdDisplayModeColorspaceRec601;
    // Three of the modes must not be listed: the second PAL repeats an id, and the two after it
    // have a zero time scale and a zero frame duration, from which no frame rate can be made.
    const auto card = makeSimulatedCard({
        .modes = {{bmdModeNTSC, L"NTSC", 720, 486, 1001, 30000, k601, bmdLowerFieldFirst, {bmdFormat8BitYUV}},
                  {bmdModePAL, L"PAL", 720, 576, 1000, 25000, k601, bmdUpperFieldFirst, {bmdFormat10BitYUV}},
                  {bmdModePAL, L"Again", 720, 576, 1000, 25000},
                  {bmdModeHD720p50, L"No scale", 1280, 720, 1000, 0},
                  {bmdModeHD1080p25, L"No duration", 1920, 1080, 0, 25000},
                  {bmdMode4K2160p25, L"Plain", 3840, 2160, 1000, 25000, {}, bmdProgressiveFrame, {bmdFormat8BitBGRA}}},
        .currentMode = bmdModeNTSC,
        .currentPixelFormat = bmdFormatUnspecified,
    });
    const CardDescription description = describeCard(*card, *card.as<IDeckLinkOutput>());

    std::string labels;
    for (const DeckLinkModeInfo& mode : description.modes)
        labels += Platform::wideToUtf8(mode.label) + '\n';
    ASSERT_EQ(labels, "NTSC - 8-Bit Y'CbCr BT601, 720x486\n"
                      "PAL - 10-Bit Y'CbCr BT601, 720x576\n"
                      "Plain - 8-Bit RGB , 3840x2160\n");
    const DisplayMode ntsc = description.modes[0].record();
    const DisplayMode pal = description.modes[1].record();
    // The key is spelled out, so a change in how keys are formed fails here.
    EXPECT_EQ(ntsc.key, Uid("6E747363-3276-7579-0000-000000000000"));
    // The card names its current mode but no pixel format, and the mode's listed entry is still
    // the preferred one.
    EXPECT_EQ(ntsc.key, description.preferredMode);
    // Both modes are Rec. 601, yet NTSC keeps the default color codes while PAL gets its own.
    EXPECT_EQ(ntsc.colorCodes, ColorCodes{});
    EXPECT_EQ(pal.colorCodes.primaries, ColorPrimaries::Bt470Bg);
    EXPECT_EQ(pal.fieldDominance, FieldDominance::UpperFieldFirst);
    EXPECT_EQ(pal.row, PixelRow::V210);
}

class DeckLinkScheduler : public testing::Test, protected IDeckLinkFrameRenderer {
protected:
    DeckLinkScheduler()
    {
        output->EnableVideoOutput(bmdModePAL, bmdVideoOutputFlagDefault);
        scheduler->setFrameRate(1000, 25000);
    }
    // The scheduler calls this object as its renderer, so it is detached before the hooks and the
    // card are destroyed.
    ~DeckLinkScheduler() override { scheduler->detach(); }

    void preroll()
    {
        for (int index = 0; index < scheduler->prerollCount(); ++index) {
            const auto frame = makeComObject<DeckLinkMemoryFrame>(Size{2, 1}, bmdFormat8BitYUV);
            scheduler->scheduleFrame(frame.get(), index * 0.04, 0.04);
        }
    }

    // The comma runs the hook first and then reports the frame as rendered.
    bool renderScheduledFrame(double time, IDeckLinkVideoFrame&) override { return onRender(time), true; }
    bool renderStillFrame(double, uint64_t, IDeckLinkVideoFrame&) override { return false; }
    bool renderPrerollFrame(double, IDeckLinkVideoFrame&) override { return false; }

    std::function<void(double)> onRender = [](double) {};
    // The card's callback looks this hook up at every clock read, so a test can replace it after
    // the card has been made. It is declared before the card, and so outlives it.
    std::function<void()> onClockRead = [] {};
    const ComPtr<Platform::SimulatedCard> card = makeSimulatedCard({.modes = {{bmdModePAL, L"", 2, 1, 1000, 25000}},
                                                                    .manualClock = true,
                                                                    .onClockRead = [this](double) { onClockRead(); }});
    const ComPtr<IDeckLinkOutput> output = card.as<IDeckLinkOutput>();
    const ComPtr<DeckLinkPlaybackScheduler> scheduler =
        makeComObject<DeckLinkPlaybackScheduler>(*output, 6, static_cast<IDeckLinkFrameRenderer&>(*this));
};

TEST_F(DeckLinkScheduler, RefusesWhatItCannotPlay)
{
    EXPECT_EQ(scheduler->setFrameRate(0, 25000), E_INVALIDARG);
    EXPECT_EQ(scheduler->setFrameRate(1000, 0), E_INVALIDARG);
    // The refused rates have left the fixture's 25 frames a second in place: with 6 frames of 40
    // ms, the latency is 5 * 40 = 200 ms.
    EXPECT_DOUBLE_EQ(scheduler->latencyMilliseconds(), 200);
    EXPECT_EQ(scheduler->startPlayback(), S_FALSE);
    EXPECT_FALSE(card->status().playing);
}

TEST_F(DeckLinkScheduler, ReadsTheClocksAgainIfItWasHeldUp)
{
    std::vector<uint32_t> readAt;
    double due = 0;
    // The first read is held up until 10 ms have passed. Later reads measure from that same first
    // one and so return at once.
    onClockRead = [&] {
        readAt.push_back(Platform::millisecondTimer());
        EXPECT_TRUE(waitUntil([&] { return Platform::millisecondTimer() - readAt[0] >= 10; }));
    };
    onRender = [&](double time) { due = time; };
    preroll();
    ASSERT_EQ(scheduler->startPlayback(), S_OK);
    // The clock counts 25000 ticks a second, so this is 40 ms: frame 0 is done and is drawn anew
    // for slot 6, due at 240 ms.
    card->advanceTo(1000);

    // Slot 6 is five frames away. The timer rounds down, so the time must lie after what it read.
    EXPECT_GE(readAt.size(), 2U);
    // Allows 200.9 to 202.1 ms after the last read. A time based on the delayed first read would
    // be about 10 ms too early.
    EXPECT_NEAR(due * 1000 - readAt.back(), 201.5, 0.6);
}

TEST_F(DeckLinkScheduler, AStopWaitsForEveryFrameAlsoAfterTheCardHasOnceRunDry)
{
    preroll();
    // The card gives back the whole preroll without playing it. Once it holds nothing, the output
    // is enabled again for a second run.
    card->setConnected(false);
    ASSERT_TRUE(waitUntil([&] { return card->status().framesHeld == 0; }));
    card->setConnected(true);
    output->EnableVideoOutput(bmdModePAL, bmdVideoOutputFlagDefault);

    std::promise<void> drawing;
    // Drawing goes on until the card has stopped, so stopPlayback() is sure to meet a frame that
    // is still being drawn. A second call would throw, as a promise can be set just once.
    onRender = [&](double) {
        drawing.set_value();
        EXPECT_TRUE(waitUntil([&] { return !card->status().playing; }));
    };
    preroll();
    ASSERT_EQ(scheduler->startPlayback(), S_OK);
    // The future's destructor waits for the thread, so it must be declared after the promise that
    // the thread uses.
    const auto clock = std::async(std::launch::async, [&] { card->advanceTo(1000); });
    drawing.get_future().wait();
    EXPECT_EQ(scheduler->stopPlayback(), S_OK);
    // The card counts a frame until its callback has returned.
    EXPECT_LE(card->status().framesHeld, 1U);
    // Six frames from each preroll. The one being drawn during the stop is not scheduled again.
    EXPECT_EQ(card->scheduledTimes().size(), 12U);
}

TEST_F(DeckLinkScheduler, FramesOfAPrerollCutShortGoInTheirKeptSlotsAndTheCardsOwnAfterThem)
{
    const auto makeFrame = [] { return makeComObject<DeckLinkMemoryFrame>(Size{2, 1}, bmdFormat8BitYUV); };
    const auto first = makeFrame();
    ASSERT_EQ(scheduler->scheduleFrame(first.get(), 0, 0.04), S_OK);
    // Keeps slots 1 to 5 for the frames still to come, so that the returning first frame does not
    // take slot 1.
    scheduler->keepSlots(scheduler->prerollCount() - 1);
    ASSERT_EQ(scheduler->startPlayback(), S_OK);
    // The card hands the first frame back before the preroll has been filled.
    card->advanceTo(1000);
    for (int slot = 1; slot < scheduler->prerollCount(); ++slot)
        EXPECT_EQ(scheduler->scheduleFrame(makeFrame().get(), slot * 0.04, 0.04), S_OK);
    card->advanceTo(2000);
    // Frame 0 comes back first and goes to slot 6 (6000), then the late frames fill 1000 to 5000.
    // At 2000 the frame of slot 1 comes back and goes to slot 7.
    EXPECT_EQ(card->scheduledTimes(), (std::vector<BMDTimeValue>{0, 6000, 1000, 2000, 3000, 4000, 5000, 7000}));
    EXPECT_EQ(scheduler->stopPlayback(), S_OK);
    // Every frame, those of the kept slots too, has come back; the card counts one until its callback has returned.
    EXPECT_TRUE(waitUntil([&] { return card->status().framesHeld == 0; }));
}

TEST(DeckLinkOutputProvider, LeavesTheHostsComAlone)
{
    // Asking for a single-threaded apartment yields this error when the thread is already in the
    // multithreaded one, so the probe shows whether the host's apartment is still there.
    const auto isMultithreaded = [] {
        return Platform::ComApartment(COINIT_APARTMENTTHREADED).result() == RPC_E_CHANGED_MODE;
    };
    const Platform::ComApartment host(COINIT_MULTITHREADED);
    createDeckLinkOutputProvider().reset();
    EXPECT_TRUE(isMultithreaded());
    // The provider is made on a thread that has not set up COM and is released on this one.
    std::async(std::launch::async, createDeckLinkOutputProvider).get().reset();
    EXPECT_TRUE(isMultithreaded());
}

} // namespace
} // namespace Tollerwyn::Video
