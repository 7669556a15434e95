/*
 * Runs the module's video player at one frame rate and shows its pictures in a window. Player
 * starts a single component, queries it for its interfaces and hands its tracks to the control.
 * PlayerView makes itself the window's present sink, then creates a view from that component,
 * sizes it, attaches it and enables its output. Each present call then shows the picture and
 * passes it to the observer, with the transport that the probe layer noted in its latest draw.
 */
#include "host/player.h"

#include <algorithm>
#include <cmath>

namespace Tollerwyn::Host {

namespace {

/// The rates at which the module counts time code; at the first of them it can also drop frames.
constexpr double kNtscRate = 30000.0 / 1001;
constexpr double kCountedRates[] = {kNtscRate, 24000.0 / 1001, 24, 25000.0 / 1001, 25, 30, 50, 60000.0 / 1001, 60};
/// As closely as the module matches a rate.
constexpr double kRateTolerance = 0.001;

bool isNear(double rate, double other)
{
    // A rounded 29.97 lies about 0.00003 from 30000/1001 and matches; 30 lies 0.03 away and does
    // not.
    return std::abs(rate - other) <= kRateTolerance;
}

} // namespace

std::string TimeCodeCount::description() const
{
    if (!isDrawn)
        return "none: this system counts time code only at 23.976, 24, 24.975, 25, 29.97, 30, 50, 59.94 and 60 "
               "frames/s";
    return isDropFrame ? "drop-frame, 00:00:00;00" : "non-drop-frame, 00:00:00:00";
}

TimeCodeCount timeCodeCountAt(double frameRate)
{
    const bool isDrawn = std::ranges::any_of(kCountedRates, [&](double rate) { return isNear(frameRate, rate); });
    // The drop-frame rate is itself in the list, so drop-frame implies drawn. 59.94 gives drawn
    // without drop-frame.
    return {isDrawn, isNear(frameRate, kNtscRate)};
}

Player::Player(const Application& application, double frameRate)
    : context_(application.context()), component_(application.start(ClassId::kVideoPlayer)),
      control_(component_.as<IPlayerControl>()), device_(component_.as<IVideoDevice>())
{
    component_.as<IAttributesHost>()->attachAttributes(preferences_.get());
    preferences_->setTimeCode(false);
    control_->setFrameRate(frameRate, timeCodeCountAt(frameRate).isDropFrame);
}

void Player::addTrack(Track& track)
{
    control_->addRegistrant(&track);
    control_->refreshRegistrant(&track);
}

/// A layer that draws nothing, and notes what the picture is being drawn for.
class PlayerView::TransportProbe final : public Implements<IDrawHandler> {
public:
    void draw(const DrawContext* context) override { transport = context->frame; }

    FrameRef transport;
};

PlayerView::PlayerView(const Player& player, Window& window, Observer observer)
    : graphics_(player.context().graphics()), window_(window), observer_(std::move(observer)),
      probe_(makeObject<TransportProbe>())
{
    graphics_.setPresentSink(window_.handle(), this);
    try {
        attach(player);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the sink must be withdrawn here,
        // or the graphics service would keep a pointer to a dead object.
        graphics_.setPresentSink(window_.handle(), nullptr);
        throw;
    }
}

PlayerView::~PlayerView()
{
    view_->detached();
    graphics_.setPresentSink(window_.handle(), nullptr);
}

void PlayerView::resize(Size size)
{
    const ViewRect rect{0, 0, size.width, size.height};
    view_->sizeChanged(&rect);
}

void PlayerView::attach(const Player& player)
{
    if (player.component().as<IViewFactory>()->createView(kVideoViewName, nullptr, view_.put()) != Result::Ok)
        throw std::runtime_error("the player cannot make a view");
    resize(window_.size());
    output_ = adopt(player.control().findOutput(view_.get()));
    if (!output_ || view_->attached(window_.handle(), kPlatformTypeHwnd) != Result::Ok)
        throw std::runtime_error("the player's view cannot be put in a window");

    const IPtr<IRendererHandle> renderer = adopt(query<IVideoOutputProperties>(output_)->createRendererHandle());
    renderer->addDrawHandler(kDrawHandlerCount - 1, retained(probe_), nullptr);
    output_->setEnabled(true);
}

void PlayerView::present(HWND child, const Bitmap& picture, std::optional<int64_t> frameTime)
{
    window_.show(child, picture);
    // Presented only refers to the picture, so an observer that keeps the picture beyond this call
    // must copy it.
    if (observer_)
        observer_({picture, probe_->transport, frameTime});
}

} // namespace Tollerwyn::Host
