#pragma once

#include "engine/source/module/services/domain_context.h"

namespace Tollerwyn::Video {

/// What the domain's "Video::EnvironmentParam" makes, or else an environment around the graphics provider from its
/// "Video::G2DProviderParam". Without either, the provider is one that makes nothing.
std::unique_ptr<IEnvironment> makeEnvironment(Core::Registry& moduleDomain);

/// Starts the module domain's context with a new environment, and with the params that make views and their outputs.
DomainContext& startDomainContext(Core::Registry& moduleDomain);

} // namespace Tollerwyn::Video
