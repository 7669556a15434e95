#pragma once

#include "morvelt/host_graphics.h"

namespace Tollerwyn::Video {

struct IExportVideoSource;
struct ITextureStream;

enum class PlaybackMode : uint32_t {
    Normal = 0,
    /// Frames are decoded only for the render control, as during an export.
    RenderOnRequest = 1,
    Scrubbing = 2,
};

/// Told of changes on the thread that makes them. The model holds no reference to it.
struct IPlaybackModelListener {
    virtual void modeChanged(PlaybackMode /*mode*/) {}
    virtual void frameRateChanged(double /*framesPerSecond*/, bool /*dropFrame*/) {}
    virtual void speedChanged(double /*speed*/) {}
    virtual void timeCodeChanged(bool /*shown*/, const PointF* /*position*/) {}
    virtual void colorDescriptionChanged(const ColorCodes* /*codes*/) {}

protected:
    ~IPlaybackModelListener() = default;
};

/// The settings of a player.
struct IPlaybackModel : IUnknown {
    static constexpr InterfaceId<IPlaybackModel> iid{"3417BDBB-CCD4-4196-A7EE-05784F939FDD"};

    /// Whether the time code drops frames.
    virtual bool getFrameRateFlag() = 0;
    /// The project's rate, on which the timeline is cut into frames.
    virtual double getFrameRate() = 0;
    virtual double getSpeed() = 0;
    virtual PlaybackMode getMode() = 0;
    virtual bool isTimeCodeShown() = 0;
    /// As fractions of the picture's width and height.
    virtual void getTimeCodePosition(PointF* position) = 0;
    /// The texture stream of an output, with a reference for the caller, or null. Nothing in the module calls it: a
    /// renderer is handed its stream when its output is attached.
    virtual ITextureStream* findSample(uint64_t sourceId, uint64_t outputId) = 0;
    virtual void addListener(IPlaybackModelListener* listener) = 0;
    virtual void removeListener(IPlaybackModelListener* listener) = 0;
    virtual Result setFrameRate(double framesPerSecond, bool dropFrame) = 0;
    virtual Result setSpeed(double speed) = 0;
    virtual Result setMode(PlaybackMode mode) = 0;
    virtual Result setTimeCode(bool shown, const PointF* position) = 0;
    /// Borrowed. It renders the timeline while the mode is RenderOnRequest.
    virtual IExportVideoSource* getRenderControl() = 0;
    virtual Result setColorDescription(const ColorCodes* codes) = 0;
};

} // namespace Tollerwyn::Video
