#pragma once

#include "morvelt/unknown.h"

namespace Tollerwyn {

/// What the host's transport tells the module, on any of its threads. Positions are in seconds.
struct ITransportCallback {
    virtual void started() = 0;
    virtual void stopped() = 0;
    virtual void located(double position) = 0;
    /// A tick while running. `referenceTime` is when the positions hold, in seconds of the millisecond timer.
    virtual void running(double position, double secondPosition, double referenceTime) = 0;
    virtual void unused4() {}
    /// The wanted time between ticks.
    virtual double period() = 0;

protected:
    ~ITransportCallback() = default;
};

/// Told when the playhead moves. Ignored while the transport runs.
struct IPositionCallback {
    virtual void positionChanged(double position) = 0;

protected:
    ~IPositionCallback() = default;
};

/// The host's transport. A callback is not called any more once its removal has returned.
struct IHostTransportSource : IUnknown {
    static constexpr InterfaceId<IHostTransportSource> iid{"83BC6171-4970-4695-9122-F1C5B31AC4FA"};

    virtual void unused3() {}
    virtual void unused4() {}
    virtual bool isRunning() = 0;
    virtual void unused6() {}
    virtual void unused7() {}
    virtual double position() = 0;
    virtual void unused9() {}
    virtual void unused10() {}
    virtual void unused11() {}
    virtual void unused12() {}
    virtual void unused13() {}
    virtual void unused14() {}
    virtual void unused15() {}
    virtual void unused16() {}
    virtual void unused17() {}
    virtual void unused18() {}
    virtual void unused19() {}
    virtual void unused20() {}
    virtual void unused21() {}
    virtual void unused22() {}
    virtual void unused23() {}
    virtual void unused24() {}
    virtual void unused25() {}
    virtual void unused26() {}
    virtual void unused27() {}
    virtual void unused28() {}
    virtual void unused29() {}
    virtual void unused30() {}
    virtual void unused31() {}
    virtual void addPositionCallback(IPositionCallback* callback) = 0;
    virtual void removePositionCallback(IPositionCallback* callback) = 0;
    virtual void addTransportCallback(ITransportCallback* callback) = 0;
    virtual void removeTransportCallback(ITransportCallback* callback) = 0;
};

/// Maps the transport's second position, which runs on evenly, to a position in the project. Any thread may ask.
struct IHostTimeMapping : IUnknown {
    static constexpr InterfaceId<IHostTimeMapping> iid{"DCF9E95A-8E57-4ED3-9A5D-B87B5CA9DABA"};

    virtual void unused3() {}
    virtual double mapTime(double secondPosition) = 0;
};

} // namespace Tollerwyn
