#pragma once

#include "engine/source/module/services/time_event.h"

namespace Tollerwyn::Video {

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
