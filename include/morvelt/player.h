#pragma once

#include "morvelt/media_attributes.h"
#include "morvelt/playback_model.h"
#include "morvelt/playlist.h"
#include "morvelt/video_output.h"
#include "morvelt/view.h"

// The interfaces of the class "Video Player", besides IHostedComponent and IViewFactory.

namespace Tollerwyn::Video {

/// The host's controls. An operation that needs an initialised player answers False without one.
struct IPlayerControl : IUnknown {
    static constexpr InterfaceId<IPlayerControl> iid{"AE339AA7-17B4-445C-B3F4-0B497C99D677"};
    static constexpr Uid secondIid{"FBFD12A4-B0B4-4C15-8800-BE00277C9737"};

    /// A registrant's clips are read by `refreshRegistrant`.
    virtual Result addRegistrant(IUnknown* registrant) = 0;
    virtual Result removeRegistrant(IUnknown* registrant) = 0;
    virtual Result checkGraphics() = 0;
    virtual Result refreshRegistrant(IUnknown* registrant) = 0;
    virtual Result setSpeed(double speed) = 0;
    virtual double getSpeed() = 0;
    virtual Result reserved9() { return Result::NotImplemented; }
    virtual Result reserved10() { return Result::Ok; }
    /// Looks for cards, and answers the number of outputs.
    virtual uint32_t rescanOutputs() = 0;
    /// Both owned, or null.
    virtual IVideoOutputSettings* findOutput(IEmbeddedView* view) = 0;
    virtual IVideoOutputSettings* outputAt(uint32_t index) = 0;
    virtual Result setMode(PlaybackMode mode) = 0;
    virtual PlaybackMode getMode() = 0;
    virtual Result reserved16() { return Result::NotImplemented; }
    virtual Result reserved17() { return Result::NotImplemented; }
    virtual Result suspend(bool stopClock) = 0;
    virtual Result resume() = 0;
    virtual Result setFrameRate(double framesPerSecond, bool dropFrame) = 0;
};

/// The player as other modules of the host see it.
struct IVideoDevice : IUnknown {
    static constexpr InterfaceId<IVideoDevice> iid{"BA5E372B-6AD5-4EE4-9B65-CC3A9A79A65E"};

    virtual Result addOutputObserver(IOutputObserver* observer) = 0;
    virtual Result removeOutputObserver(IOutputObserver* observer) = 0;
    /// Ok when the visitor ended the walk, False when it saw every output.
    virtual Result forEachOutput(void* context, OutputVisitor visit) = 0;
    virtual bool createOutputView(const ViewRequest* request, ViewResult* result) = 0;
    /// These three are borrowed, or null.
    virtual IHostGraphics* getHostGraphics() = 0;
    virtual IHostFont* getFont() = 0;
    virtual IPlaybackModel* getPlaybackModel() = 0;
    /// Owned, or null.
    virtual IPlaylistEdit* createPlaylistEdit() = 0;
    virtual Result suspend(bool stopClock) = 0;
    virtual Result resume() = 0;
};

/// The player as one of the host's devices.
struct IDeviceClass : IUnknown {
    static constexpr InterfaceId<IDeviceClass> iid{"6548D671-997A-4EA5-9B33-6A6FB3E93B50"};

    virtual const char* getDeviceName() = 0;
    virtual void reservedDevice4() {}
    virtual void reservedDevice5() {}
    virtual void reservedDevice6() {}
    virtual Result reservedDevice7() { return Result::False; }
    virtual Result reservedDevice8() { return Result::False; }
    virtual Result reservedDevice9() { return Result::False; }
    virtual Result reservedDevice10() { return Result::Ok; }
    virtual bool deviceReset() = 0;
    virtual bool deviceRefresh() = 0;
};

/// Saves and loads "Speed" with the host's project.
struct IPersistentState : IUnknown {
    static constexpr InterfaceId<IPersistentState> iid{"BA1A4637-3C9F-46D0-A65D-BA0EB85DA829"};

    virtual Result reservedState3() { return Result::Ok; }
    virtual Result saveState(IMediaAttributes* state) = 0;
    virtual Result loadState(IMediaAttributes* state) = 0;
};

struct IAttributesListener : IUnknown {
    static constexpr InterfaceId<IAttributesListener> iid{"F2B7B218-EC12-4D74-BAF7-B351BB263D1C"};

    virtual void attributesChanged() = 0;
};

/// The host's preferences for the player: "ShowTimeCode", "TimeCodeXPosition" and "TimeCodeYPosition". It holds no
/// reference to its listeners.
struct IAttributesContainer : IUnknown {
    static constexpr InterfaceId<IAttributesContainer> iid{"C4098FF2-E4A3-4F09-8F76-173B3825589D"};

    /// Borrowed, or null.
    virtual IMediaAttributes* getAttributes() = 0;
    /// Tells the listeners that the attributes have changed.
    virtual Result notifyChanged() = 0;
    virtual void addListener(IAttributesListener* listener) = 0;
    virtual void removeListener(IAttributesListener* listener) = 0;
};

struct IAttributesHost : IUnknown {
    static constexpr InterfaceId<IAttributesHost> iid{"C4098FF2-E4A3-4F09-8F76-173B3825DE52"};

    /// False for null, and when one is attached already.
    virtual bool attachAttributes(IAttributesContainer* container) = 0;
};

} // namespace Tollerwyn::Video
