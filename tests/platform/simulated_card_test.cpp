/*
 * Drives a simulated output card through the DeckLink interfaces and checks what becomes of each
 * scheduled frame: shown on time, late, dropped or flushed. Frames carry a number in their bytes,
 * which comes back both in the completions the listener records and in the pictures the card
 * keeps. With a manual clock the test steps through time exactly; otherwise the card runs on its
 * own, and the tests wait until it holds no frame before they read the completions.
 */
#include "platform/decklink/simulated_driver.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>

#include <functional>
#include <future>

namespace Tollerwyn::Platform {
namespace {

using Test::waitUntil;
using testing::ElementsAre;
using testing::Pair;

// With frames of 1000 units this makes 25 a second, 40 ms each.
constexpr BMDTimeScale kScale = 25000;

/// Two pixels, all of whose bytes hold one number.
class Frame final : public ComObject<IDeckLinkVideoFrame> {
public:
    explicit Frame(uint8_t number) : bytes_(4, number) {}

    long GetWidth() override { return 2; }
    long GetHeight() override { return 1; }
    long GetRowBytes() override { return 4; }
    BMDPixelFormat GetPixelFormat() override { return bmdFormat8BitYUV; }
    BMDFrameFlags GetFlags() override { return bmdFrameFlagDefault; }
    HRESULT GetTimecode(BMDTimecodeFormat, IDeckLinkTimecode**) override { return S_FALSE; }
    HRESULT GetAncillaryData(IDeckLinkVideoFrameAncillary**) override { return S_FALSE; }
    HRESULT GetBytes(void** buffer) override
    {
        *buffer = bytes_.data();
        return S_OK;
    }

    int number() const { return bytes_[0]; }

private:
    std::vector<uint8_t> bytes_;
};

/// Read its lists once the card holds no frame, or the driver has reported.
struct Listener final : ComObject<IDeckLinkVideoOutputCallback, IDeckLinkDeviceNotificationCallback> {
    HRESULT ScheduledFrameCompleted(IDeckLinkVideoFrame* frame, BMDOutputFrameCompletionResult result) override
    {
        // The cast holds because the tests schedule nothing but Frame objects.
        completions.emplace_back(static_cast<Frame*>(frame)->number(), result);
        onCompletion();
        return S_OK;
    }
    HRESULT ScheduledPlaybackHasStopped() override { return S_OK; }
    HRESULT DeckLinkDeviceArrived(IDeckLink* device) override { return devices.emplace_back(device, true), S_OK; }
    HRESULT DeckLinkDeviceRemoved(IDeckLink* device) override { return devices.emplace_back(device, false), S_OK; }

    std::function<void()> onCompletion = [] {};
    std::vector<std::pair<int, BMDOutputFrameCompletionResult>> completions;
    std::vector<std::pair<IDeckLink*, bool>> devices;
};

class SimulatedCardTest : public testing::Test {
protected:
    void enable(bool manualClock)
    {
        card = makeSimulatedCard(
            {.modes = {{bmdModePAL, L"Tiny", 2, 1, 1000, kScale}}, .keepsPictures = true, .manualClock = manualClock});
        output = card.as<IDeckLinkOutput>();
        output->SetScheduledFrameCompletionCallback(listener.get());
        ASSERT_EQ(output->EnableVideoOutput(bmdModePAL, bmdVideoOutputFlagDefault), S_OK);
    }

    HRESULT schedule(uint8_t slot)
    {
        // The local reference ends with this statement, so from then on the card's own keeps the
        // frame alive. Slot 5 is due at 5000, a fifth of a second in.
        return output->ScheduleVideoFrame(makeComObject<Frame>(slot).get(), slot * 1000, 1000, kScale);
    }

    bool allComeBack()
    {
        return waitUntil([&] { return card->status().framesHeld == 0; });
    }

    ComPtr<Listener> listener = makeComObject<Listener>();
    ComPtr<SimulatedCard> card;
    ComPtr<IDeckLinkOutput> output;
};

TEST_F(SimulatedCardTest, ShowsEachFrameInItsPeriodAndCountsThoseThatMissIt)
{
    enable(true);
    // Slot 1 goes in before slot 0, yet the card plays by time, not by order of arrival.
    for (const uint8_t slot : {1, 0, 5})
        schedule(slot);
    output->StartScheduledPlayback(0, kScale, 1.0);
    // Frame 0 fills 0 to 1000 and is reported at its end; frame 1 is still on show at 1500.
    card->advanceTo(1500);
    EXPECT_THAT(listener->completions, ElementsAre(Pair(0, bmdOutputFrameCompleted)));

    card->advanceTo(3500);
    // At 3500 the period of frame 2 is over, so it is dropped, while that of frame 3 is still
    // running, so it goes out late at the next boundary, 4000.
    schedule(2);
    schedule(3);
    card->advanceTo(6000);

    EXPECT_THAT(listener->completions, ElementsAre(Pair(0, bmdOutputFrameCompleted), Pair(1, bmdOutputFrameCompleted),
                                                   Pair(2, bmdOutputFrameDropped), Pair(3, bmdOutputFrameDisplayedLate),
                                                   Pair(5, bmdOutputFrameCompleted)));
    std::vector<std::pair<BMDTimeValue, int>> pictures;
    for (const DisplayedFrame& frame : card->displayed())
        pictures.emplace_back(*frame.time, frame.pixels.at(3));
    EXPECT_THAT(pictures, ElementsAre(Pair(0, 0), Pair(1000, 1), Pair(4000, 3), Pair(5000, 5)));
    const SimulatedCardStatus status = card->status();
    // The three starved periods begin at 2000, 3000 and 6000, where no frame was ready.
    EXPECT_THAT((std::vector{status.shown, status.late, status.dropped, status.starved}), ElementsAre(4, 1, 1, 3));
}

TEST_F(SimulatedCardTest, StopFlushesAPrerollThatNeverPlayed)
{
    enable(false);
    schedule(0);
    schedule(1);
    // Playback never started, yet stopping must still hand both frames back, or their owner would
    // wait for them forever.
    EXPECT_EQ(output->StopScheduledPlayback(0, nullptr, 0), S_OK);
    ASSERT_TRUE(allComeBack());
    EXPECT_THAT(listener->completions, ElementsAre(Pair(0, bmdOutputFrameFlushed), Pair(1, bmdOutputFrameFlushed)));
    EXPECT_TRUE(card->displayed().empty());
}

TEST_F(SimulatedCardTest, RunsOnItsOwnClockAndStopsWithoutWaitingForACallback)
{
    std::atomic<bool> inCallback = false;
    std::promise<void> stopped;
    // Shared because std::function needs a callable that can be copied, which a plain future
    // cannot.
    listener->onCompletion = [&, done = stopped.get_future().share()] {
        inCallback = true;
        done.wait();
    };
    enable(false);
    schedule(0);
    // Due an hour in, counted in whole seconds, so it is still waiting when playback stops.
    output->ScheduleVideoFrame(makeComObject<Frame>(9).get(), 3600, 1, 1);
    output->StartScheduledPlayback(0, kScale, 1.0);
    EXPECT_TRUE(waitUntil([&] { return inCallback.load(); }));

    BMDTimeValue milliseconds = 0;
    output->GetScheduledStreamTime(1000, &milliseconds, nullptr);
    // Frame 0 is reported when its 40 ms have passed, so the stream is at least that far.
    EXPECT_GE(milliseconds, 40);
    // The callback is still blocked here and is freed only by the next line; a stop that waited
    // for it would hang.
    output->StopScheduledPlayback(0, nullptr, 0);
    stopped.set_value();
    ASSERT_TRUE(allComeBack());
    EXPECT_THAT(listener->completions, ElementsAre(Pair(0, bmdOutputFrameCompleted), Pair(9, bmdOutputFrameFlushed)));
}

TEST_F(SimulatedCardTest, IsDiscoveredOnlyThroughTheDriverAndFlushesWhenUnplugged)
{
    // Declared before the discovery object, so COM stays initialised until that is released.
    const ComApartment apartment;
    ComPtr<IDeckLinkDiscovery> discovery;
    const auto discover = [&] {
        return CoCreateInstance(kDeckLinkDiscoveryClass, nullptr, CLSCTX_ALL, iidOf<IDeckLinkDiscovery>(),
                                discovery.putVoid());
    };
    EXPECT_TRUE(FAILED(discover()));

    SimulatedDriver driver;
    enable(false);
    driver.plug(card);
    ASSERT_EQ(discover(), S_OK);
    ASSERT_EQ(discovery->InstallDeviceNotifications(listener.get()), S_OK);
    const ComPtr<SimulatedCard> second = makeSimulatedCard();
    driver.plug(second);
    schedule(0);
    driver.unplug(card);
    // Reports come in the driver's own time; uninstalling earlier could lose the removal of the
    // card.
    driver.waitUntilReported();
    discovery->UninstallDeviceNotifications();
    // Nobody listens any more, so this removal is missing from the list below.
    driver.unplug(second);
    driver.waitUntilReported();

    EXPECT_THAT(listener->devices,
                ElementsAre(Pair(card.get(), true), Pair(second.get(), true), Pair(card.get(), false)));
    EXPECT_TRUE(FAILED(schedule(1)));
    ASSERT_TRUE(allComeBack());
    EXPECT_THAT(listener->completions, ElementsAre(Pair(0, bmdOutputFrameFlushed)));
}

} // namespace
} // namespace Tollerwyn::Platform
