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

} // namespace Tollerwyn::Video
