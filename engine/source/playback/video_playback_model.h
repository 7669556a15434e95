#pragma once

#include "engine/source/module/services/service_params.h"
#include "morvelt/playback_model.h"

namespace Tollerwyn::Video {

/// Any thread may use the model. It calls its listeners with no lock held.
IPtr<IPlaybackModel> createVideoPlaybackModel(const PlaybackModelArguments& arguments);

} // namespace Tollerwyn::Video
