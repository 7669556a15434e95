#pragma once

#include "engine/source/module/services/framework_factory.h"
#include "morvelt/iptr.h"

namespace Tollerwyn::Video {

/// Offers the frameworks that work through Media Foundation, which runs for as long as the factory lives. Release it on
/// the thread that made it, after all that came from it. If Media Foundation did not start, every request is answered
/// with Unexpected.
IPtr<IFrameworkFactory> createMediaFoundationFrameworkFactory();

} // namespace Tollerwyn::Video
