#pragma once

#include "base/transport.h"
#include "engine/source/module/services/domain_context.h"

namespace Tollerwyn::Video {

/// The name of a param, with the types of what it makes and of what it is made from.
///
///     ServiceParams::kVideoClock.add(context.getEntryMap(), VideoClock::create);
///     std::unique_ptr<IVideoClock> clock = ServiceParams::kVideoClock.make(slot.context(), transport.get());
template <class Interface, class Argument>
struct ServiceParam {
    const char* name;
    const char* typeName;

    /// A new service, or null: a component object as an IPtr, another as a unique_ptr. The registry may be null.
    auto make(const Core::Registry* registry, const Argument& argument) const
    {
        Core::DomainHandle made =
            registry ? registry->make({name, const_cast<Argument*>(&argument)}) : Core::DomainHandle();
        return made.take<Interface>(typeName);
    }

    /// `create(const Argument&)` answers what make() is to.
    template <class Creator>
    void add(Core::EntryMap& entries, Creator create) const
    {
        entries.addParam(name, [create, type = typeName](void* argument) {
            return Core::DomainHandle::owning<Interface>(create(*static_cast<const Argument*>(argument)), type);
        });
    }
};

struct DrawingSurfaceRequest;
struct IHostAccess;
struct IOutputManager;
struct IOutputSink;
struct IPlayback;
struct IPlaybackModel;
struct IVideoClock;
struct IVideoOutputSinkHost;
struct IVideoTextureManager;
struct IExportVideoSource;
struct ViewOutputRequest;

/// All borrowed.
struct PlaybackArguments {
    const DomainContextSlot& domain;
    IOutputManager* outputManager;
    IHostAccess* host;
};

/// Both borrowed.
struct PlaybackModelArguments {
    IVideoTextureManager* textureManager;
    IExportVideoSource* renderControl;
};

/// The first is a param of the module's domain, the others of the domain context.
namespace ServiceParams {
inline constexpr ServiceParam<IGraphicsProvider, Core::Registry*> kGraphicsProvider{"Video::G2DProviderParam",
                                                                                    "Video::IGraphicsProvider"};
inline constexpr ServiceParam<IOutputSink, DrawingSurfaceRequest> kVideoView{"Video::VideoViewParam",
                                                                             "Core::IReference"};
inline constexpr ServiceParam<IVideoOutputSinkHost, ViewOutputRequest> kViewOutput{"Video::ViewOutputParam",
                                                                                   "Video::IViewOutput"};
inline constexpr ServiceParam<IOutputManager, DomainContextSlot> kOutputManager{"Video::OutputManagerParam",
                                                                                "Video::IOutputManager"};
inline constexpr ServiceParam<IPlaybackModel, PlaybackModelArguments> kPlaybackModel{"Video::VideoPlaybackModelParam",
                                                                                     "Video::IPlaybackModel"};
inline constexpr ServiceParam<IPlayback, PlaybackArguments> kPlayback{"Video::PlaybackParam", "Video::IPlayback"};
inline constexpr ServiceParam<IVideoClock, IHostTransport*> kVideoClock{"Video::VideoClockParam", "Video::IVideoClock"};
/// Its argument is not read.
inline constexpr ServiceParam<IVideoTextureManager, bool> kTextureManager{"Video::VideoTextureManagerParam",
                                                                          "Video::IVideoTextureManager"};
} // namespace ServiceParams

} // namespace Tollerwyn::Video
