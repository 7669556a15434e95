#pragma once

#include "core/source/common/media_info.h"

namespace Tollerwyn::Video {

/// What a description names as its maker when that is the module itself.
inline constexpr ComponentInfo kOwnComponent{"Tollerwyn", "Tollerwyn Morvelt", "5.2.0.26"};

} // namespace Tollerwyn::Video
