#pragma once

#include "base/domain.h"

namespace Tollerwyn::Video {

/// Calls nest. The one that makes the count 1 starts the module.
bool enterModule();
/// The call that makes the count 0 stops it. False if it takes the count below 0.
bool leaveModule();

/// Null while the module is stopped.
Core::Domain* moduleDomain();

} // namespace Tollerwyn::Video
