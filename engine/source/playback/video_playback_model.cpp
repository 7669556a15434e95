/*
 * Keeps the playback settings behind one mutex and tells listeners when they change. A setter
 * compares and stores under the lock, then hands it to tell(), which copies the listener list,
 * unlocks and makes the calls. A value that is refused or unchanged reaches no listener. The
 * getters work on a copy of the settings.
 */
#include "engine/source/playback/video_playback_model.h"

#include "base/pointer_array.h"
#include "morvelt/export_source.h"
#include "morvelt/implements.h"
#include "sample/source/video/texture_interfaces.h"

#include <cfloat>
#include <cmath>
#include <mutex>

namespace Tollerwyn::Video {
namespace {

bool isSame(double a, double b)
{
    // The tolerance is absolute, about 2.2e-16. Around 1.0 it forgives the neighbouring double,
    // but near 30 doubles lie some 3.6e-15 apart, so there only equal rates pass as the same.
    return std::abs(a - b) <= DBL_EPSILON;
}

class VideoPlaybackModel final : public Implements<IPlaybackModel> {
public:
    explicit VideoPlaybackModel(const PlaybackModelArguments& arguments)
        : textureManager_(arguments.textureManager), renderControl_(arguments.renderControl)
    {}

    bool getFrameRateFlag() override { return settings().dropFrame; }
    double getFrameRate() override { return settings().frameRate; }
    double getSpeed() override { return settings().speed; }
    PlaybackMode getMode() override { return settings().mode; }
    bool isTimeCodeShown() override { return settings().timeCodeShown; }
    IExportVideoSource* getRenderControl() override { return renderControl_.get(); }

    void getTimeCodePosition(PointF* position) override
    {
        if (position)
            *position = settings().timeCodePosition;
    }

    ITextureStream* findSample(uint64_t sourceId, uint64_t outputId) override
    {
        // The caller receives the reference and has to release it. Without a texture manager the
        // answer is null.
        return textureManager_ ? textureManager_->getStream(sourceId, outputId).take() : nullptr;
    }

    void addListener(IPlaybackModelListener* listener) override
    {
        const std::lock_guard guard(mutex_);
        if (listener && !containsValue(listeners_, listener))
            guarded([&] { listeners_.push_back(listener); });
    }

    void removeListener(IPlaybackModelListener* listener) override
    {
        const std::lock_guard guard(mutex_);
        std::erase(listeners_, listener);
    }

    Result setFrameRate(double rate, bool dropFrame) override
    {
        std::unique_lock guard(mutex_);
        // Refuses zero, negative, infinite and NaN rates. The rate and the flag count as one
        // setting, so switching dropFrame at an unchanged rate is still announced.
        if (!(rate > 0) || !std::isfinite(rate) ||
            (dropFrame == settings_.dropFrame && isSame(rate, settings_.frameRate)))
            return Result::False;
        settings_.frameRate = rate;
        settings_.dropFrame = dropFrame;
        return tell(guard, &IPlaybackModelListener::frameRateChanged, rate, dropFrame);
    }

    Result setSpeed(double speed) override
    {
        std::unique_lock guard(mutex_);
        // At no speed every place would map to the same frame, and a picture that runs backwards has no frames.
        if (!(speed > 0) || !std::isfinite(speed) || isSame(speed, settings_.speed))
            return Result::False;
        settings_.speed = speed;
        return tell(guard, &IPlaybackModelListener::speedChanged, speed);
    }

    Result setMode(PlaybackMode mode) override
    {
        std::unique_lock guard(mutex_);
        if (std::exchange(settings_.mode, mode) == mode)
            return Result::False;
        return tell(guard, &IPlaybackModelListener::modeChanged, mode);
    }

    Result setTimeCode(bool shown, const PointF* position) override
    {
        if (!position)
            return Result::InvalidArgument;
        std::unique_lock guard(mutex_);
        const PointF before = std::exchange(settings_.timeCodePosition, *position);
        // The exchange has to come first in the condition: behind the && it would be skipped
        // whenever the position differs, and the new flag would be lost.
        if (std::exchange(settings_.timeCodeShown, shown) == shown && before.x == position->x &&
            before.y == position->y)
            return Result::False;
        return tell(guard, &IPlaybackModelListener::timeCodeChanged, shown, position);
    }

    Result setColorDescription(const ColorCodes* codes) override
    {
        // Codes equal to a default ColorCodes are turned away, while null goes through to the
        // listeners. Nothing is stored, so repeated codes are announced again and a listener added
        // later does not hear of them.
        if (codes && *codes == ColorCodes{})
            return Result::False;
        std::unique_lock guard(mutex_);
        return tell(guard, &IPlaybackModelListener::colorDescriptionChanged, codes);
    }

private:
    struct Settings {
        double frameRate = 30.0;
        bool dropFrame = false;
        double speed = 1.0;
        PlaybackMode mode = PlaybackMode::Normal;
        bool timeCodeShown = true;
        PointF timeCodePosition{0.5, 1.0 / 30};
    };

    Settings settings()
    {
        // Each call takes its own copy, so a caller that reads the rate and the drop-frame flag
        // through two getters may get them from before and after one setFrameRate().
        const std::lock_guard guard(mutex_);
        return settings_;
    }

    /// Gives up the lock first.
    template <class... Values>
    Result tell(std::unique_lock<std::mutex>& guard, void (IPlaybackModelListener::*changed)(Values...),
                Values... values)
    {
        return guarded(Result::Failed, [&] {
            // Listeners may come and go during the calls without disturbing the loop. One that is
            // removed meanwhile can still receive this change.
            const auto listeners = listeners_;
            // The mutex is not recursive, so a listener that called a getter or setter from its
            // callback would otherwise block on it.
            guard.unlock();
            for (IPlaybackModelListener* listener : listeners)
                (listener->*changed)(values...);
            return Result::Ok;
        });
    }

    // Held without a reference, unlike renderControl_, so the manager has to outlive the use of
    // findSample().
    IVideoTextureManager* const textureManager_;
    /// Kept, because a host may keep the model for longer than its player.
    const IPtr<IExportVideoSource> renderControl_;
    std::mutex mutex_;
    Settings settings_;
    PointerArray<IPlaybackModelListener> listeners_;
};

} // namespace

IPtr<IPlaybackModel> createVideoPlaybackModel(const PlaybackModelArguments& arguments)
{
    return makeObject<VideoPlaybackModel>(arguments);
}

} // namespace Tollerwyn::Video
