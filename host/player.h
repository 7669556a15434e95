#pragma once

#include "host/application.h"
#include "host/attributes.h"
#include "host/track.h"
#include "host/window.h"
#include "morvelt/draw_handler.h"

namespace Tollerwyn::Host {

/// How the player counts time code for material of a frame rate.
struct TimeCodeCount {
    bool isDrawn = false; ///< The module counts time code at that rate; it draws none at others.
    bool isDropFrame = false;

    /// Such as "drop-frame, 00:00:00;00".
    std::string description() const;
};

/// Drop-frame wherever the module has a drop-frame count for the rate: at 29.97 frames per second, not at 59.94.
TimeCodeCount timeCodeCountAt(double frameRate);

/// The module's player, following the application's transport. Its time code is off until the preferences turn it on.
class Player {
public:
    Player(const Application& application, double frameRate);

    /// Puts a track on the timeline. After a change to it, have the control refresh it.
    void addTrack(Track& track);

    IPlayerControl& control() const { return *control_; }
    IVideoDevice& device() const { return *device_; }
    Preferences& preferences() const { return *preferences_; }
    const Component& component() const { return component_; }
    Context& context() const { return context_; }

private:
    Context& context_;
    IPtr<Preferences> preferences_ = makeObject<Preferences>();
    Component component_;
    IPtr<IPlayerControl> control_;
    IPtr<IVideoDevice> device_;
};

/// One picture that a view has presented.
struct Presented {
    const Bitmap& picture;
    /// What it was drawn for.
    FrameRef transport;
    /// Tells video frames apart: the presentation time of the one shown, in its stream's units. Empty for none.
    std::optional<int64_t> frameTime;
};

/// A view of the player that fills a window, with its output enabled.
class PlayerView final : private PresentSink {
public:
    /// Called on the presenting thread.
    using Observer = std::function<void(const Presented&)>;

    PlayerView(const Player& player, Window& window, Observer observer = {});
    ~PlayerView();
    PlayerView(const PlayerView&) = delete;
    PlayerView& operator=(const PlayerView&) = delete;

    void resize(Size size);
    IEmbeddedView& view() const { return *view_; }
    IVideoOutputSettings& output() const { return *output_; }

private:
    class TransportProbe;

    void attach(const Player& player);
    void present(HWND child, const Bitmap& picture, std::optional<int64_t> frameTime) override;

    GraphicsService& graphics_;
    Window& window_;
    Observer observer_;
    IPtr<TransportProbe> probe_;
    IPtr<IEmbeddedView> view_;
    IPtr<IVideoOutputSettings> output_;
};

} // namespace Tollerwyn::Host
