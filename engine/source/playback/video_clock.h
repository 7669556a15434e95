#pragma once

#include "base/transport.h"
#include "engine/source/output/frame_provider.h"

#include <memory>

namespace Tollerwyn::Video {

/// Follows the host's transport, and turns its calls into time events.
///
/// Listeners hear one event at a time, in the order of the serials. They must not add or remove listeners meanwhile.
struct IVideoClock {
    virtual ~IVideoClock() = default;

    /// It lives as long as the clock.
    virtual IFrameProvider& getCore() = 0;
    /// The playback speed. It counts from the next locate or tick.
    virtual void setRate(double rate) = 0;
    /// An inactive clock only remembers what the transport does, and tells that when it is activated.
    virtual void setActive(bool active) = 0;
    virtual void stop() = 0;
    /// Has the outputs draw again. Nothing happens while the clock runs.
    virtual void refresh() = 0;
    /// Takes a serial without sending an event.
    virtual uint64_t nextSerial() = 0;
};

/// Null without a transport.
std::unique_ptr<IVideoClock> createVideoClock(IHostTransport* transport);

} // namespace Tollerwyn::Video
