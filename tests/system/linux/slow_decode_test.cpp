#include "host/card_output.h"
#include "platform/media_foundation_writer.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/host_program.h"
#include "tests/support/linux/scripted_transform.h"
#include "tests/support/player_rig.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>

namespace Tollerwyn::Test {
namespace {

using namespace std::chrono_literals;
using namespace Platform;

constexpr MFT_REGISTER_TYPE_INFO kCoded{MFMediaType_Video, MFVideoFormat_H264};
constexpr MFT_REGISTER_TYPE_INFO kDecoded{MFMediaType_Video, MFVideoFormat_NV12};

/// Holds the decoders' next input until it is let go, as a decoder does that works for seconds on one sample.
struct Hold {
    void arm()
    {
        const std::lock_guard lock(mutex);
        armed = true;
    }

    void release()
    {
        const std::lock_guard lock(mutex);
        armed = holding = false;
        changed.notify_all();
    }

    bool isHolding()
    {
        const std::lock_guard lock(mutex);
        return holding;
    }

    /// Gives up after a while, so that a module which waits for the decoder fails the test instead of hanging it.
    void pass(LONGLONG time)
    {
        std::unique_lock lock(mutex);
        inputTimes.push_back(time);
        if (!std::exchange(armed, false))
            return;
        holding = true;
        changed.notify_all();
        changed.wait_for(lock, 20s, [&] { return !holding; });
        holding = false;
    }

    std::vector<LONGLONG> takeInputTimes()
    {
        const std::lock_guard lock(mutex);
        return std::exchange(inputTimes, {});
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool holding = false;
    std::vector<LONGLONG> inputTimes;
};

/// The system's H.264 decoder, behind a front that can hold an input.
class HeldDecoder final : public StandIn::SimpleTransform<> {
public:
    explicit HeldDecoder(std::shared_ptr<Hold> hold, ComPtr<IMFTransform> inner)
        : hold_(std::move(hold)), inner_(std::move(inner))
    {}

    HRESULT GetOutputStreamInfo(DWORD id, MFT_OUTPUT_STREAM_INFO* info) override
    {
        return inner_->GetOutputStreamInfo(id, info);
    }
    HRESULT GetAttributes(IMFAttributes** out) override { return inner_->GetAttributes(out); }
    HRESULT GetInputAvailableType(DWORD id, DWORD index, IMFMediaType** type) override
    {
        return inner_->GetInputAvailableType(id, index, type);
    }
    HRESULT GetOutputAvailableType(DWORD id, DWORD index, IMFMediaType** type) override
    {
        return inner_->GetOutputAvailableType(id, index, type);
    }
    HRESULT SetInputType(DWORD id, IMFMediaType* type, DWORD flags) override
    {
        return inner_->SetInputType(id, type, flags);
    }
    HRESULT SetOutputType(DWORD id, IMFMediaType* type, DWORD flags) override
    {
        return inner_->SetOutputType(id, type, flags);
    }
    HRESULT GetOutputCurrentType(DWORD id, IMFMediaType** type) override
    {
        return inner_->GetOutputCurrentType(id, type);
    }
    HRESULT GetInputStatus(DWORD id, DWORD* flags) override { return inner_->GetInputStatus(id, flags); }
    HRESULT GetOutputStatus(DWORD* flags) override { return inner_->GetOutputStatus(flags); }
    HRESULT ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR parameter) override
    {
        return inner_->ProcessMessage(message, parameter);
    }
    HRESULT ProcessInput(DWORD id, IMFSample* sample, DWORD flags) override
    {
        LONGLONG time = 0;
        sample->GetSampleTime(&time);
        hold_->pass(time);
        return inner_->ProcessInput(id, sample, flags);
    }
    HRESULT ProcessOutput(DWORD flags, DWORD count, MFT_OUTPUT_DATA_BUFFER* outputs, DWORD* status) override
    {
        return inner_->ProcessOutput(flags, count, outputs, status);
    }

private:
    void* findInterface(REFIID id) override
    {
        return id == iidOf<ICodecAPI>() ? inner_.as<ICodecAPI>().get() : SimpleTransform::findInterface(id);
    }

    const std::shared_ptr<Hold> hold_;
    const ComPtr<IMFTransform> inner_;
};

/// Makes a decoder of its own for each stream, as the system does.
class HeldDecoderFactory final : public ComObject<IClassFactory> {
public:
    explicit HeldDecoderFactory(std::shared_ptr<Hold> hold)
        : hold_(std::move(hold)),
          system_(listTransforms(MFT_CATEGORY_VIDEO_DECODER, MFT_ENUM_FLAG_SYNCMFT, &kCoded, &kDecoded).back())
    {}

    HRESULT CreateInstance(::IUnknown*, REFIID id, void** object) override
    {
        ComPtr<IMFTransform> inner;
        if (const HRESULT result = system_->ActivateObject(IID_PPV_ARGS(inner.put())); FAILED(result))
            return result;
        return makeComObject<HeldDecoder>(hold_, std::move(inner))->QueryInterface(id, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    const std::shared_ptr<Hold> hold_;
    const ComPtr<IMFActivate> system_;
};

/// A player of a numbered H.264 clip in groups of twelve, whose decoder the test can hold.
struct SlowDecode : testing::Test {
    SlowDecode() { MFTRegisterLocal(factory.get(), MFT_CATEGORY_VIDEO_DECODER, L"Held", 0, 1, &kCoded, 1, &kDecoded); }
    ~SlowDecode() override { MFTUnregisterLocal(factory.get()); }

    const std::shared_ptr<Hold> hold = std::make_shared<Hold>();
    const ComPtr<HeldDecoderFactory> factory = makeComObject<HeldDecoderFactory>(hold);
    PlayerRig rig;
    const IPtr<Host::Track> track = rig.addClip(makeClip(NumberedClip{.name = "ten-seconds.mp4", .frames = 250}));
};

TEST_F(SlowDecode, AStillThatComesAfterTheWaitIsDrawnWhenItComes)
{
    rig.transport().locate(0.2);
    Screen screen(*rig.player);
    ASSERT_TRUE(screen.comesToShow(5));

    hold->arm();
    // The view gives up waiting, and shows what it had.
    EXPECT_EQ(screen.locate(1.2).number, 5);
    ASSERT_TRUE(hold->isHolding());
    hold->release();
    EXPECT_TRUE(screen.comesToShow(30));
}

TEST_F(SlowDecode, ACardShowsTheStillThatCameLateToo)
{
    constexpr Video::Size kSize{192, 108};
    const auto card = makeSimulatedCard(
        {.modes = {{bmdModeHD1080p25, L"25", kSize.width, kSize.height, 1000, 25000}}, .keepsPictures = true});
    rig.application.cardDriver().plug(card);
    rig.application.cardDriver().waitUntilReported();
    const IPtr<Video::IVideoOutputSettings> output = Host::cardOutputsOf(*rig.player).at(0);
    output->selectModeAt(0);
    ASSERT_EQ(output->setEnabled(true), Result::Ok);
    const auto stillShown = [&] {
        const std::vector<DisplayedFrame> frames = card->displayed();
        if (frames.empty() || frames.back().time)
            return -1;
        const DisplayedFrame& still = frames.back();
        const auto rowBytes = static_cast<uint32_t>(still.rowBytes);
        auto* pixels = const_cast<uint8_t*>(still.pixels.data());
        return frameNumberOf({pixels, rowBytes, rowBytes / kSize.width, kSize.width, kSize.height},
                             Video::PixelFormat::Uyvy);
    };
    rig.transport().locate(0.2);
    ASSERT_TRUE(waitUntil([&] { return stillShown() == 5; }));

    hold->arm();
    rig.transport().locate(1.2);
    ASSERT_TRUE(waitUntil([&] { return hold->isHolding(); }));
    const size_t before = card->displayed().size();
    // The card gives up waiting, and shows what it had.
    ASSERT_TRUE(waitUntil([&] { return card->displayed().size() > before; }));
    EXPECT_EQ(stillShown(), 5);
    hold->release();
    EXPECT_TRUE(waitUntil([&] { return stillShown() == 30; }));
}

TEST_F(SlowDecode, NoCallOfTheHostWaitsForTheDecoder)
{
    rig.transport().locate(0.2);
    Screen screen(*rig.player);
    ASSERT_TRUE(screen.comesToShow(5));
    Video::IPlaybackModel& model = *rig.player->device().getPlaybackModel();
    const Video::ColorCodes rec709{Video::ColorPrimaries::Bt709, Video::ColorTransfer::Bt709,
                                   Video::ColorMatrixCode::Bt709};

    hold->arm();
    rig.transport().locate(2);
    ASSERT_TRUE(waitUntil([&] { return hold->isHolding(); }));
    // Each of these returns while the decoder still works on the sample; one that waited would see it let go.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"disable", [&] { screen.output().setEnabled(false); }},
        {"enable", [&] { screen.output().setEnabled(true); }},
        {"edit", [&] { rig.control().refreshRegistrant(track.get()); }},
        {"rate", [&] { rig.control().setFrameRate(50, false); }},
        {"rate back", [&] { rig.control().setFrameRate(25, false); }},
        {"colour", [&] { model.setColorDescription(&rec709); }},
        {"speed", [&] { rig.control().setSpeed(0.5); }},
        {"speed back", [&] { rig.control().setSpeed(1); }},
        {"locate", [&] { rig.transport().locate(3); }},
    };
    for (const auto& [name, call] : calls) {
        call();
        EXPECT_TRUE(hold->isHolding()) << name;
    }
    hold->release();
    EXPECT_EQ(screen.locate(6).number, 150);
}

TEST_F(SlowDecode, QuickLocatesDecodeOnlyForTheLastPlace)
{
    rig.transport().locate(0.2);
    Screen screen(*rig.player);
    ASSERT_TRUE(screen.comesToShow(5));
    // The samples of the first group tell the length of a frame in the decoder's units.
    std::vector<LONGLONG> firstGroup = hold->takeInputTimes();
    std::ranges::sort(firstGroup);
    ASSERT_GE(firstGroup.size(), 6U);
    const LONGLONG frameLength = firstGroup[1] - firstGroup[0];

    hold->arm();
    rig.transport().locate(0.5);
    ASSERT_TRUE(waitUntil([&] { return hold->isHolding(); }));
    for (int group = 2; group <= 20; ++group)
        rig.transport().locate((12 * group + 6) / 25.0);
    hold->takeInputTimes();
    hold->release();
    EXPECT_TRUE(screen.comesToShow(12 * 20 + 6));
    const std::vector<LONGLONG> times = hold->takeInputTimes();
    ASSERT_FALSE(times.empty());
    EXPECT_GE(std::ranges::min(times), firstGroup[0] + 12 * 20 * frameLength) << "work for the places between was done";
}

// The last frame of so long a group takes longer to decode than a view waits for its still. The still command sees
// the picture drawn in the meantime, and must wait for the one with the frame.
TEST(StillCommand, WaitsForAFrameThatTakesLongToDecode)
{
    const TemporaryDirectory folder;
    const auto clip =
        makeClip({.name = "one-long-group.mp4",
                  .codec = "-c:v libx264 -preset superfast -crf 32 -pix_fmt yuv420p -g 750 -sc_threshold 0",
                  .width = 3840,
                  .height = 2160,
                  .frames = 750});
    // It waits for as long as the frame takes; one that never came would hang it.
    const CommandResult result = runShell("timeout 300 " + hostCommand() + " still " + shellWord(clip) +
                                          " --frame 2,749 --out " + shellWord(folder / "out"));
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    int index = 0;
    for (const int frame : {2, 749}) {
        const std::string png = shellWord(folder / "out" / ("000" + std::to_string(index++) + ".png"));
        const std::string greys =
            outputOf("ffmpeg -v error -i " + png + " -vf scale=320:180 -f rawvideo -pix_fmt gray -");
        ASSERT_EQ(greys.size(), 320U * 180);
        EXPECT_EQ(readFrameNumber(320, 180, [&](int x, int y) { return static_cast<uint8_t>(greys[y * 320 + x]); }),
                  frame);
    }
}

} // namespace
} // namespace Tollerwyn::Test
