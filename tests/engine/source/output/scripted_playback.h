/*
 * Gives output tests frames whose content follows from the time asked for. ScriptedModel is
 * playback model and frame source at once: its texture manager holds it as source 0, and attach
 * opens a stream on that source, wraps it in a CountingStream and hands it to the sink.
 * ScriptedTransport answers which position belongs to a time, and records the time given to now().
 */
#pragma once

#include "base/listener_list.h"
#include "core/source/common/image_frame.h"
#include "core/source/common/sample_timing.h"
#include "engine/source/output/frame_provider.h"
#include "engine/source/output/output_sink.h"
#include "morvelt/playback_model.h"
#include "sample/source/video/video_texture_manager.h"
#include "tests/support/picture_image.h"

#include <cmath>
#include <mutex>

namespace Tollerwyn::Video {

/// A transport that stands where the test puts it.
struct ScriptedTransport final : IFrameProvider {
    void locate(double position, bool running = false)
    {
        const std::lock_guard lock(mutex);
        // The serial goes up with each call, so a move to the position already held still gives a
        // different FrameRef.
        state = {position, position, 0, state.serial + 1, running};
    }

    FrameRef now(double systemTime) override
    {
        const std::lock_guard lock(mutex);
        askedTime = systemTime;
        return state;
    }
    // Answers from the position alone and touches neither state nor askedTime, so a test can tell
    // this lookup from now().
    FrameRef at(double position) override { return {position, position, 0, 1, false, true}; }
    bool isRunning() override { return false; }
    bool isActive() override { return active; }
    void addListener(ITimeEventListener*) override {}
    void removeListener(ITimeEventListener*) override {}

    std::mutex mutex;
    FrameRef state{.serial = 1};
    std::atomic<double> askedTime = 0;
    std::atomic<bool> active = true;
};

/// A texture stream that counts the questions put to it.
struct CountingStream final : Implements<ITextureStream> {
    CountingStream(IPtr<ITextureStream> stream, std::atomic<int>& count) : stream(std::move(stream)), count(count) {}

    TextureSampleRef query(const FrameRef& request, uint64_t device) override
    {
        ++count;
        return stream->query(request, device);
    }

    const IPtr<ITextureStream> stream;
    // Refers to a counter owned elsewhere, for attach the model's lookups, which must outlive the
    // stream.
    std::atomic<int>& count;
};

/// A timeline with one frame a second, all in the grey of its number modulo 256. Nothing is found before 0, and second
/// 7 is a gap.
struct ScriptedModel final : Implements<IPlaybackModel>, IFrameSource {
    ScriptedModel() { textures.setSource(0, this, false); }

    SourceFrame read(const FrameRef& request, uint32_t, std::span<const double>) override
    {
        // Rounds down rather than towards zero: -0.5 belongs to second -1 and is not found, where
        // a plain cast would make it second 0.
        const double second = std::floor(request.secondPosition);
        const auto number = static_cast<int64_t>(second);
        auto image = makeObject<Test::PictureImage>(Test::Picture(PixelRow::Bgra, frameSize));
        // Fills all four bytes of each pixel, alpha included. Second 256 wraps to 0 and has the
        // colour of black.
        std::ranges::fill(image->picture.bytes[0], static_cast<uint8_t>(number));
        auto frame = makeImageFrameForSource(createSampleTiming(number, number, 1, true).get(), image.get());
        // A miss and a gap both come without a frame and differ in the first member: false at -1,
        // true at 7. The span covers the whole second, from 90 to 91 for a request at 90.5.
        return {second >= 0, number < 0 || number == 7 ? nullptr : frame, {0, second, 0, second + 1}};
    }

    ITextureStream* findSample(uint64_t sourceId, uint64_t outputId) override
    {
        // Gives out the manager's stream without the counting wrapper, so queries through it do
        // not change lookups.
        return textures.getStream(sourceId, outputId).take();
    }

    /// As a player attaches an output; the sink's renderer then counts its lookups here.
    void attach(uint64_t outputId, IOutputSink& sink)
    {
        sink.setTextureStream(makeObject<CountingStream>(textures.attachStream(0, outputId, &sink), lookups));
    }

    Result setTimeCode(bool shown, const PointF* position) override
    {
        // The change is passed on but not stored: isTimeCodeShown still answers false afterwards,
        // and getFrameRate still answers 25 after setFrameRate. A listener added later cannot
        // learn of it from these getters.
        listeners.dispatch([&](IPlaybackModelListener& listener) { listener.timeCodeChanged(shown, position); });
        return Result::Ok;
    }

    Result setFrameRate(double rate, bool drop) override
    {
        listeners.dispatch([&](IPlaybackModelListener& listener) { listener.frameRateChanged(rate, drop); });
        return Result::Ok;
    }

    bool getFrameRateFlag() override { return false; }
    double getFrameRate() override { return 25; }
    double getSpeed() override { return 1; }
    PlaybackMode getMode() override { return PlaybackMode::Normal; }
    bool isTimeCodeShown() override { return false; }
    void getTimeCodePosition(PointF*) override {}
    void addListener(IPlaybackModelListener* listener) override { listeners.addListener(listener); }
    void removeListener(IPlaybackModelListener* listener) override { listeners.removeListener(listener); }
    Result setSpeed(double) override { return Result::False; }
    Result setMode(PlaybackMode) override { return Result::False; }
    IExportVideoSource* getRenderControl() override { return nullptr; }
    Result setColorDescription(const ColorCodes*) override { return Result::False; }

    Size frameSize{40, 30};
    std::atomic<int> lookups = 0;
    ListenerList<IPlaybackModelListener> listeners;
    VideoTextureManager textures;
};

} // namespace Tollerwyn::Video
