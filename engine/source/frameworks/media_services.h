#pragma once

#include "engine/source/frameworks/framework_managers.h"
#include "engine/source/module/services/lazy_objects.h"

namespace Tollerwyn::Video {

/// The concrete classes behind the media services.
struct MediaSetup {
    /// Of two frameworks with the same score, the earlier one is tried first.
    FrameworkFactories factories;
    /// What a query of the provider answers, besides the memory-block allocator and the parallel executor.
    std::vector<LazyObject> sharedObjects;
    BuiltInDecoderMaker makeBuiltInDecoder;
};

/// Initializes the process's service provider with the shared objects, the parallel executor and the five framework
/// managers. Its terminate() undoes this. The host access may be null.
Result startMediaServices(IUnknown* hostAccess, MediaSetup setup);

} // namespace Tollerwyn::Video
