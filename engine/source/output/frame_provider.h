#pragma once

#include "morvelt/draw_handler.h"

namespace Tollerwyn::Video {

enum class TimeEventType : uint8_t {
    None = 0,
    Locate = 1,
    Start = 2,
    /// The first running tick after the serial changed.
    FirstTick = 3,
    Stop = 4,
    Tick = 5,
    /// Draw again while stopped.
    Refresh = 6,
};

/// A transport event, with the clock's state just after it.
struct TimeEvent {
    TimeEventType type = TimeEventType::None;
    FrameRef state;
};

struct ITimeEventListener {
    /// Called on the host's transport thread, under the clock's listener lock.
    virtual void onTimeEvent(const TimeEvent& event) = 0;

protected:
    ~ITimeEventListener() = default;
};

/// Tells an output what to draw.
struct IFrameProvider {
    /// The state advanced to a system time, in seconds on the millisecond timer's scale.
    virtual FrameRef now(double systemTime) = 0;
    /// The state for a timeline position.
    virtual FrameRef at(double position) = 0;
    virtual bool isRunning() = 0;
    /// Whether frames may be asked for.
    virtual bool isActive() = 0;
    /// Listeners are borrowed.
    virtual void addListener(ITimeEventListener* listener) = 0;
    virtual void removeListener(ITimeEventListener* listener) = 0;

protected:
    ~IFrameProvider() = default;
};

} // namespace Tollerwyn::Video
