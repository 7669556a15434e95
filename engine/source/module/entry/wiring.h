#pragma once

#include "engine/source/frameworks/media_services.h"
#include "engine/source/module/entry/video_stream_handle.h"
#include "engine/source/module/services/domain_context.h"

// The one place that names the module's concrete classes.

namespace Tollerwyn::Video {

class PluginFactory;

/// Enters the classes that a host can create.
void describeFactory(PluginFactory& factory);

/// Fills the module's domain: the graphics provider, and the domain context with the params of the engine's services.
void initializeVideoDomain(Core::Registry& domain);

/// The frameworks and shared objects of the media services.
MediaSetup moduleMediaSetup();

/// What the stream handles of opened files make.
StreamClasses moduleStreamClasses();

/// Ends the work that still uses the media services, and then the services.
void stopMediaServices();

} // namespace Tollerwyn::Video
